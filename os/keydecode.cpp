// Key decoding. The special keys come in three shapes: CSI sequences
// (ESC [ params final), SS3 sequences (ESC O final) and Esc before a key for
// Alt. The modifier parameter (2 shift, 3 alt, 5 ctrl, ...) picks the column
// of the key table.
#include "os/keydecode.h"

#include <cctype>
#include <optional>

#include "os/glyphs.h"
#include "os/keytable.h"

namespace {

using K = SpecialKey;

// ESC [ n ~ : the number names the key.
std::optional<SpecialKey> tildeKey(int n) {
  switch (n) {
    case 1: case 7: return K::Home;
    case 2: return K::Ins;
    case 3: return K::Del;
    case 4: case 8: return K::End;
    case 5: return K::PgUp;
    case 6: return K::PgDn;
    case 11: return K::F1;
    case 12: return K::F2;
    case 13: return K::F3;
    case 14: return K::F4;
    case 15: return K::F5;
    case 17: return K::F6;
    case 18: return K::F7;
    case 19: return K::F8;
    case 20: return K::F9;
    case 21: return K::F10;
    case 23: return K::F11;
    case 24: return K::F12;
    default: return std::nullopt;
  }
}

// ESC [ 1 ; m X and ESC O X : the final letter names the key.
std::optional<SpecialKey> letterKey(char c) {
  switch (c) {
    case 'A': return K::Up;
    case 'B': return K::Down;
    case 'C': return K::Right;
    case 'D': return K::Left;
    case 'H': return K::Home;
    case 'F': return K::End;
    case 'P': return K::F1;
    case 'Q': return K::F2;
    case 'R': return K::F3;
    case 'S': return K::F4;
    default: return std::nullopt;
  }
}

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
int withModifier(SpecialKey key, int mod) {
  int bits = mod > 1 ? mod - 1 : 0;
  return specialKeyCode(key, bits & 1, bits & 4, bits & 2);
}

// Plain bytes: Backspace arrives as DEL (127) or Ctrl+H.
int plainKey(unsigned char b) {
  if (b == 127 || b == 8) return 8;
  return b;
}

}  // namespace

int altKey(char ch) {
  // PC scan codes of the letter keys, a to z.
  static constexpr int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  unsigned char c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)));
  if (c >= 'a' && c <= 'z') return 256 + kScan[c - 'a'];
  if (c >= '1' && c <= '9') return 376 + (c - '1');
  if (c == '0') return 385;
  return 0;
}

size_t KeyDecoder::decode(bool pauseOver, int& key) const {
  key = 0;
  const std::string& b = buf_;
  unsigned char c0 = static_cast<unsigned char>(b[0]);
  if (c0 != 27) {
    if (c0 < 0x80) {
      key = c0 == 0 ? 0 : plainKey(c0);
      return 1;
    }
    // UTF-8: a typed character becomes its code page byte.
    size_t len = c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC0 ? 2 : 1;
    if (len == 1) return 1;  // a stray continuation byte
    if (b.size() < len) return pauseOver ? b.size() : 0;
    char32_t cp = c0 & (0x3F >> (len - 1));
    for (size_t i = 1; i < len; ++i) {
      unsigned char cc = static_cast<unsigned char>(b[i]);
      if ((cc & 0xC0) != 0x80) return i;  // broken: drop what was read
      cp = (cp << 6) | (cc & 0x3F);
    }
    int byte = cp852FromUnicode(cp);
    key = byte < 0 ? 0 : byte;
    return len;
  }
  if (b.size() == 1) {
    if (!pauseOver) return 0;
    key = 27;
    return 1;
  }
  unsigned char c1 = static_cast<unsigned char>(b[1]);
  if (c1 == '[' || c1 == 'O') {
    // Linux console F1-F5: ESC [ [ A..E
    if (c1 == '[' && b.size() >= 3 && b[2] == '[') {
      if (b.size() < 4) return pauseOver ? b.size() : 0;
      char f = b[3];
      if (f >= 'A' && f <= 'E') key = withModifier(SpecialKey(int(K::F1) + (f - 'A')), 1);
      return 4;
    }
    // Parameters, then the final byte.
    size_t i = 2;
    int params[4] = {0, 0, 0, 0};
    int np = 0;
    while (i < b.size()) {
      unsigned char c = static_cast<unsigned char>(b[i]);
      if (c >= '0' && c <= '9') {
        if (np == 0) np = 1;
        if (np <= 4 && params[np - 1] < 10000) params[np - 1] = params[np - 1] * 10 + (c - '0');
      } else if (c == ';') {
        np = np == 0 ? 2 : np + 1;
      } else if (c >= 0x20 && c <= 0x3F) {
        // other parameter or intermediate bytes: kept out of the meaning
      } else {
        break;
      }
      ++i;
    }
    if (i >= b.size()) {
      if (!pauseOver) return 0;
      // Esc typed alone just before other keys: give Esc, keep the rest.
      key = 27;
      return 1;
    }
    char fin = b[i];
    size_t used = i + 1;
    if (static_cast<unsigned char>(fin) < 0x40 || static_cast<unsigned char>(fin) > 0x7E) {
      key = 27;  // not a sequence after all
      return 1;
    }
    int mod = np >= 2 ? params[1] : 1;
    if (c1 == 'O' && np == 1) mod = params[0];  // ESC O 5 P
    std::optional<SpecialKey> k;
    if (fin == '~' || fin == '^' || fin == '@') {
      k = tildeKey(params[0]);
      if (fin == '^') mod = 5;  // rxvt marks Ctrl this way
      if (fin == '@') mod = 6;
    } else if (fin == 'Z' && c1 == '[') {
      key = 271;  // Shift+Tab
      return used;
    } else {
      k = letterKey(fin);
    }
    if (k) key = withModifier(*k, mod);
    return used;
  }
  if (c1 == 27) {  // Esc Esc: the first is a plain Esc
    key = 27;
    return 1;
  }
  // Alt + key: Esc before the key.
  if (int a = altKey(char(c1))) {
    key = a;
    return 2;
  }
  if (c1 < 0x80) {
    key = plainKey(c1);
    if (c1 == 0) key = 0;
    return 2;
  }
  // Alt with a non-ASCII character: take the character alone.
  key = 27;
  return 1;
}

int KeyDecoder::next(bool pauseOver) {
  while (!buf_.empty()) {
    int key;
    size_t used = decode(pauseOver, key);
    if (used == 0) return 0;
    buf_.erase(0, used);
    if (key != 0) return key;
  }
  return 0;
}
