/*
 * Checks how rows and rectangles move when a screen scrolls, either by a direct call or by text
 * running past the last row. Each row starts with its own letter, so a lost or doubled row shows
 * at once.
 */
#include <gtest/gtest.h>

#include "console/screen.h"

namespace {
// Row r holds the letter 'A' + r across the screen.
Screen lettered(int rows = 25, int cols = 80) {
  Screen s(rows, cols);
  for (int r = 0; r < rows; ++r) s.put(r, 0, std::string(size_t(cols), char('A' + r)), 0x07);
  return s;
}
std::string firstChars(const Screen& s) {
  std::string out;
  for (int r = 0; r < s.rows(); ++r) out += char(s.at(r, 0).ch);
  return out;
}
}  // namespace

TEST(ScreenScroll, WholeRowsUpAndDownKeepEveryOtherRowIntact) {
  Screen s = lettered();
  s.scroll(0, 0, 24, 79, 3, 0x17);
  EXPECT_EQ(firstChars(s), "DEFGHIJKLMNOPQRSTUVWXY   ");
  EXPECT_EQ(s.at(24, 79).attr, 0x17);
  EXPECT_EQ(s.rowText(0), std::string(80, 'D'));
  // A negative count moves down: rows 5 to 10 held IJKLMN, so M and N fall out and two blank rows
  // open above I.
  s.scroll(5, 0, 10, 79, -2, 0x07);
  EXPECT_EQ(firstChars(s), "DEFGH  IJKLOPQRSTUVWXY   ");
  s.put(24, 0, "z", 0x07);  // the freed rows are writable rows of their own
  s.put(23, 0, "y", 0x07);
  EXPECT_EQ(s.rowText(24).substr(0, 2), "z ");
  EXPECT_EQ(s.rowText(23).substr(0, 2), "y ");
}

TEST(ScreenScroll, RectangleMovesOnlyItsCells) {
  Screen s = lettered();
  s.scroll(2, 10, 5, 19, 1, 0x07);
  // Columns 8 to 21 are read, two more on each side than the rectangle, to show that its
  // neighbours stay.
  EXPECT_EQ(s.rowText(2).substr(8, 14), "CCDDDDDDDDDDCC");
  EXPECT_EQ(s.rowText(5).substr(8, 14), "FF          FF");
}

TEST(ScreenScroll, TeletypeScrollsAtTheLastRow) {
  Screen s(3, 10);
  s.teletype("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(s.rowText(0), "two       ");
  EXPECT_EQ(s.rowText(1), "three     ");
  EXPECT_EQ(s.rowText(2), "four      ");
}
