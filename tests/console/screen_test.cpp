/*
 * Exercises the screen buffer alone and then the console functions that draw on it through a
 * Runtime. The Screen tests use tiny sizes so that wrapping, scrolling and clipping happen after a
 * few characters. The Console tests check text, attributes and the cursor together, since a call
 * may change one and must keep another.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "runtime/runtime.h"

namespace {

std::string trimmed(const Screen& s, int row) {
  std::string t = s.rowText(row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

TEST(Screen, TeletypeHandlesControlBytesAndScrollsAtTheLastRow) {
  Screen s(5, 10);
  s.teletype("ab\rX");
  EXPECT_EQ(trimmed(s, 0), "Xb");
  // Backspace only moves the cursor: from column 5 it goes back to 3, and Z replaces the e while
  // the 2 stays. The next glyph then lands on that 2.
  s.teletype("\r\nline2\x08\x08Z");
  EXPECT_EQ(trimmed(s, 1), "linZ2");
  s.teletype("\x07");
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(trimmed(s, 1), "linZ2");  // the bell leaves no mark
  s.teletype("\x0c\x1b");              // other control bytes are glyphs
  EXPECT_EQ(s.rowText(1).substr(0, 6), "linZ\x0c\x1b");
  s.setPos(4, 0);
  s.teletype("last\r\nnew");
  EXPECT_EQ(trimmed(s, 3), "last");
  EXPECT_EQ(trimmed(s, 4), "new");
  EXPECT_EQ(trimmed(s, 0), "linZ\x0c\x1b");  // everything moved up one row
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.col(), 3);
}

TEST(Screen, FullWidthLineFollowedByLineBreakLeavesNoGap) {
  Screen s(4, 5);
  // The fifth character fills the row, but the move to the next row waits for another character.
  // Wrapping at once would make the line break leave row 1 empty.
  s.teletype("12345\r\nab");
  EXPECT_EQ(s.rowText(0), "12345");
  EXPECT_EQ(trimmed(s, 1), "ab");
  // Past the right edge without a line break the text goes on in the next row.
  s.teletype("cdefgh");
  EXPECT_EQ(s.rowText(1), "abcde");
  EXPECT_EQ(trimmed(s, 2), "fgh");
}

TEST(Screen, ScrollUpAndDownInsideARectangle) {
  Screen s(4, 6);
  for (int r = 0; r < 4; ++r) s.put(r, 0, std::string(6, char('a' + r)), 0x07);
  // Only columns 1 to 4 move, so the outer letters stay and the freed cells of row 3 take the
  // given attribute.
  s.scroll(0, 1, 3, 4, 1, 0x1E);
  EXPECT_EQ(s.rowText(0), "abbbba");
  EXPECT_EQ(s.rowText(2), "cddddc");
  EXPECT_EQ(s.rowText(3), "d    d");
  EXPECT_EQ(s.at(3, 1).attr, 0x1E);
  s.scroll(0, 0, 3, 5, -2, 0x07);
  EXPECT_EQ(s.rowText(0), "      ");
  EXPECT_EQ(s.rowText(2), "abbbba");
  s.scroll(0, 0, 3, 5, 9, 0x07);  // more lines than the rectangle has: cleared
  for (int r = 0; r < 4; ++r) EXPECT_EQ(s.rowText(r), "      ");
}

TEST(Screen, PutClipsAtBothEdges) {
  Screen s(2, 5);
  // Two characters fall left of the screen, so the row starts with c and ends with g at column 4.
  s.put(0, -2, "abcdefg", 0x07);
  EXPECT_EQ(s.rowText(0), "cdefg");
  s.put(1, 3, "xyz", 0x07);
  EXPECT_EQ(s.rowText(1), "   xy");
  s.put(7, 0, "ignored", 0x07);  // a row off the screen changes nothing
}

TEST(Console, SaveAndRestoreARectangleExactly) {
  Runtime rt;
  SETCOLOR(rt, "GR+/B");
  SAY(rt, 3, 4, "hello");
  std::string saved = SAVESCREEN(rt, 2, 3, 4, 10);
  // Three rows of eight columns at two bytes a cell make 48 bytes.
  EXPECT_EQ(saved.size(), size_t(3 * 8 * 2));
  // Back to the default colour before clearing, so the 0x1E found at the end can only come from
  // the saved text.
  SETCOLOR(rt, "");
  SCROLL(rt, 0, 0, 24, 79);
  EXPECT_EQ(rt.screen.rowText(3).substr(4, 5), "     ");
  RESTSCREEN(rt, 2, 3, 4, 10, saved);
  EXPECT_EQ(rt.screen.rowText(3).substr(4, 5), "hello");
  EXPECT_EQ(rt.screen.at(3, 4).attr, 0x1E);
}

TEST(Console, DispboxPaintsOnlyTheFrame) {
  Runtime rt;
  SAY(rt, 2, 2, "inside");
  // The frame takes columns 1 and 8, and the six letters fill columns 2 to 7 exactly.
  DISPBOX(rt, 1, 1, 3, 8, B_SINGLE, "0/7");
  EXPECT_EQ(rt.screen.rowText(1).substr(1, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(rt.screen.rowText(2).substr(1, 8), "\xB3inside\xB3");
  EXPECT_EQ(rt.screen.rowText(3).substr(1, 8), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(rt.screen.at(1, 1).attr, 0x70);
  EXPECT_EQ(rt.screen.at(2, 3).attr, 0x07);  // the inside keeps its colour
  DISPBOX(rt, 5, 0, 6, 1, B_DOUBLE);
  EXPECT_EQ(rt.screen.rowText(5).substr(0, 2), "\xC9\xBB");
  EXPECT_EQ(rt.screen.rowText(6).substr(0, 2), "\xC8\xBC");
}

TEST(Console, DevoutWritesAtTheCursorAndMovesIt) {
  Runtime rt;
  DEVPOS(rt, 4, 70);
  DEVOUT(rt, "abc", "W+/R");
  EXPECT_EQ(ROW(rt), 4);
  EXPECT_EQ(COL(rt), 73);
  EXPECT_EQ(rt.screen.at(4, 70).attr, 0x4F);
  // Seven columns are left from 73 to 79; the cursor stops at the last one instead of moving to
  // the next row.
  DEVOUT(rt, "0123456789");  // clipped at the right edge
  EXPECT_EQ(rt.screen.rowText(4).substr(73), "0123456");
  EXPECT_EQ(COL(rt), 79);
  EXPECT_EQ(MAXROW(rt), 24);
  EXPECT_EQ(MAXCOL(rt), 79);
  EXPECT_EQ(SETCURSOR(rt, 0), 1);
  EXPECT_EQ(SETCURSOR(rt), 0);
}

}  // namespace
