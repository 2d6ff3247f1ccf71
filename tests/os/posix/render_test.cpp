/*
 * Checks how a screen of code page 852 cells becomes terminal output: bytes to UTF-8 glyphs,
 * attributes to colour sequences, and changed cells to cursor moves and text. A renderer remembers
 * what it last sent, so the order of render() calls matters: the first draws everything and later
 * ones only the differences. Screen rows and columns count from 0, those in the sequences from 1.
 */
#include <gtest/gtest.h>

#include "console/screen.h"
#include "os/portable/glyphs.h"
#include "os/posix/screen_renderer.h"

namespace {

// The output must never carry a control byte except the ESC of our own
// sequences and the bell.
void expectNoStrayControls(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b || c == 0x07) continue;
    // Bytes of 0x80 and above pass, being parts of UTF-8 glyphs. A raw line feed or carriage
    // return would move the terminal's cursor away from where the renderer believes it is.
    EXPECT_GE(c, 0x20) << "control byte " << int(c) << " at " << i;
  }
}

TEST(Render, CodePageBytesBecomeTheirGlyphs) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBB, "\u2557"}, {0xBA, "\u2551"}, {0xDA, "\u250C"},
      {0xC4, "\u2500"}, {0xB3, "\u2502"}, {0xA5, "\u0105"}, {0x9D, "\u0141"}, {0xBE, "\u017C"},
      {0x0C, "\u2640"}, {0x18, "\u2191"}, {0x19, "\u2193"}, {0x1A, "\u2192"}, {0x1B, "\u2190"},
      {0x07, "\u2022"}, {0x0D, "\u266A"}, {'A', "A"},
  };
  for (const Case& c : cases) {
    std::string out;
    os::appendUtf8(out, os::cp852Glyph(c.byte));
    EXPECT_EQ(out, c.utf8) << int(c.byte);
  }
}

TEST(Render, FirstFrameDrawsAllThenOnlyChanges) {
  Screen s(3, 10);
  std::string cells;
  // Cells 0 to 29 cover nearly all the control codes, which must be drawn as glyphs and not sent
  // as they are.
  for (int b = 0; b < 30; ++b) cells.push_back(char(b));
  for (int r = 0; r < 3; ++r) s.put(r, 0, cells.substr(size_t(r) * 10, 10), 0x07);
  os::ScreenRenderer ren;
  std::string first = ren.render(s);
  expectNoStrayControls(first);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(first.find("\u2640"), std::string::npos);  // byte 12

  EXPECT_EQ(ren.render(s).find("\u2640"), std::string::npos);  // nothing changed, nothing drawn
  s.put(1, 4, "Z", 0x4F);
  std::string diff = ren.render(s);
  // Row 1, column 4 is addressed as 2;5.
  EXPECT_NE(diff.find("\x1b[2;5H"), std::string::npos);
  EXPECT_NE(diff.find(os::sgrFor(0x4F) + "Z"), std::string::npos);
  EXPECT_EQ(diff.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(diff.find("\u2640"), std::string::npos);
}

// In a window smaller than the screen only the part that fits is drawn, so
// nothing wraps or scrolls the terminal; grown back, all of it is drawn.
TEST(Render, SmallerWindowGetsOnlyTheTopLeftPart) {
  Screen s(3, 10);
  s.put(0, 0, "abcdefghij", 0x07);
  s.put(1, 0, "klmnopqrst", 0x07);
  s.put(2, 0, "uvwxyz0123", 0x07);
  os::ScreenRenderer ren;
  ren.clip(2, 4);
  std::string small = ren.render(s);
  EXPECT_NE(small.find("abcd"), std::string::npos);
  EXPECT_NE(small.find("klmn"), std::string::npos);
  // These are the first letters cut off on the right of rows 0 and 1, and the start of the row
  // below the window. None of them occurs in the sequences themselves, so finding one means a
  // hidden cell was drawn.
  for (const char* hidden : {"e", "o", "u"}) EXPECT_EQ(small.find(hidden), std::string::npos) << hidden;
  EXPECT_EQ(small.find("\x1b[3;"), std::string::npos);

  ren.clip(3, 10);
  // Forgets what was sent, so the next render draws cells that have not changed in the image.
  ren.invalidate();
  std::string grown = ren.render(s);
  for (const char* row : {"abcdefghij", "klmnopqrst", "uvwxyz0123"}) EXPECT_NE(grown.find(row), std::string::npos) << row;
}

TEST(Render, CursorBellAndColours) {
  Screen s(2, 4);
  os::ScreenRenderer ren;
  // Takes the first full frame out of the way, so the next output holds only what follows.
  ren.render(s);
  s.setPos(1, 2);
  s.teletype("\x07");
  s.setCursor(false);
  std::string out = ren.render(s);
  EXPECT_NE(out.find('\a'), std::string::npos);
  EXPECT_NE(out.find("\x1b[2;3H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);  // hidden cursor stays hidden
  EXPECT_EQ(ren.render(s).find('\a'), std::string::npos);  // rung once

  // The low four bits are the foreground and the high four the background, with 8 for bright. Red
  // is 4 and blue 1 here, but the terminal numbers them 1 and 4, so background 4 becomes 41 and
  // background 1 becomes 44. In 0xE3, background 14 is 8 + 6, bright yellow, hence 103.
  EXPECT_EQ(os::sgrFor(0x07), "\x1b[0m");
  EXPECT_EQ(os::sgrFor(0x4F), "\x1b[0;97;41m");   // W+/R
  EXPECT_EQ(os::sgrFor(0x1F), "\x1b[0;97;44m");   // W+/B
  EXPECT_EQ(os::sgrFor(0x70), "\x1b[0;30;47m");   // N/W
  EXPECT_EQ(os::sgrFor(0x06), "\x1b[0;33;40m");   // GR/N: brown
  EXPECT_EQ(os::sgrFor(0xE3), "\x1b[0;36;103m");  // BG/GR*
}

}  // namespace
