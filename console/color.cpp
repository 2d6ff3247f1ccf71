// The colour-string grammar: "fg/bg" entries separated by commas for the
// slots standard, enhanced, border, background and unselected. A side is made
// of the letters N B G R W added together ("GR" brown, "BG" cyan), or a number
// 0-15; "+" makes the foreground bright and "*" the background.
#include <cctype>
#include <string>

#include "console/color.h"
#include "console/screen.h"

namespace {

// One side of an entry. Answers false for text that is not a colour.
bool parseSide(std::string_view s, int& colour, bool& bright, bool& blink, bool& inverse,
               bool& blank) {
  colour = 0;
  bool number = false;
  int n = 0;
  for (char ch : s) {
    switch (std::toupper(static_cast<unsigned char>(ch))) {
      case 'N': break;
      case 'B': colour |= 1; break;
      case 'G': colour |= 2; break;
      case 'R': colour |= 4; break;
      case 'W': colour |= 7; break;
      case 'U': colour |= 1; break;  // underline shows as blue on a colour screen
      case 'I': inverse = true; break;
      case 'X': blank = true; break;
      case '+': bright = true; break;
      case '*': blink = true; break;
      case ' ': break;
      default:
        if (ch >= '0' && ch <= '9') {
          number = true;
          n = n * 10 + (ch - '0');
          if (n > 255) return false;
        } else {
          return false;
        }
    }
  }
  if (number) colour |= n & 0x0F;
  return true;
}

const char* const kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

}  // namespace

bool parseColorEntry(std::string_view entry, uint8_t& attr) {
  size_t b = entry.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  entry = entry.substr(b, entry.find_last_not_of(' ') - b + 1);
  size_t slash = entry.find('/');
  std::string_view fgText = entry.substr(0, slash);
  std::string_view bgText = slash == std::string_view::npos ? std::string_view{} : entry.substr(slash + 1);
  int fg = 0, bg = 0;
  bool bright = false, blink = false, inverse = false, blank = false;
  if (!parseSide(fgText, fg, bright, blink, inverse, blank)) return false;
  if (!parseSide(bgText, bg, bright, blink, inverse, blank)) return false;
  if (inverse) {
    fg = 0;
    bg = 7;
  }
  if (blank) fg = bg;
  if (bright) fg |= 8;
  if (blink) bg |= 8;
  attr = uint8_t((bg & 0x0F) << 4 | (fg & 0x0F));
  return true;
}

std::string colorName(uint8_t attr) {
  std::string s = kLetters[attr & 7];
  if (attr & 0x08) s += '+';
  s += '/';
  s += kLetters[(attr >> 4) & 7];
  if (attr & 0x80) s += '*';
  return s;
}

uint8_t colorAttr(std::string_view colors) {
  uint8_t a = 0x07;
  parseColorEntry(colors.substr(0, colors.find(',')), a);
  return a;
}

void applyColorString(Screen& screen, std::string_view colors) {
  static constexpr uint8_t kStart[5] = {0x07, 0x70, 0x00, 0x00, 0x70};
  if (colors.find_first_not_of(' ') == std::string_view::npos) {
    for (int i = 0; i < 5; ++i) screen.setSlot(i, kStart[i]);
    return;
  }
  int slot = 0;
  size_t pos = 0;
  while (slot < 5) {
    size_t comma = colors.find(',', pos);
    std::string_view entry = colors.substr(pos, comma == std::string_view::npos ? colors.npos : comma - pos);
    uint8_t a;
    if (parseColorEntry(entry, a)) screen.setSlot(slot, a);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
    ++slot;
  }
}

std::string colorSpec(const Screen& screen) {
  std::string s;
  for (int i = 0; i < 5; ++i) {
    if (i) s += ',';
    s += colorName(screen.slot(i));
  }
  return s;
}
