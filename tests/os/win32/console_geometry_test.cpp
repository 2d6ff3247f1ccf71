// Where the screen goes in the console's buffer, decided from what
// GetConsoleScreenBufferInfo answers: at start, after the window was
// resized (the buffer with it, as Windows Terminal and a console window that
// wraps its text do), in a tall buffer of the older console scrolled to some
// row; the cells a whole redraw blanks; the fresh line at the end; the
// chunks of one large write.
#include "os/win32/console_geometry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

using os::win32::freshLine;
using os::win32::placeScreen;
using os::win32::RowSpan;
using os::win32::rowChunks;
using os::win32::ScreenPlacement;
using os::win32::uncoveredParts;

CONSOLE_SCREEN_BUFFER_INFO console(SHORT bufferCols, SHORT bufferRows, SMALL_RECT window) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  info.dwSize = COORD{bufferCols, bufferRows};
  info.srWindow = window;
  return info;
}

bool sameRect(const SMALL_RECT& a, const SMALL_RECT& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST(ConsoleGeometry, TheScreenFollowsTheWindowAndShowsWhatFits) {
  struct Case {
    const char* what;
    CONSOLE_SCREEN_BUFFER_INFO info;
    ScreenPlacement placement;
  } cases[] = {
      {"at start: buffer and window 80x25", console(80, 25, {0, 0, 79, 24}), {0, 0, 25, 80, 25, 80}},
      {"shrunk to 70x20: the top-left part", console(70, 20, {0, 0, 69, 19}), {0, 0, 20, 70, 20, 70}},
      {"grown to 100x30: all of it, room beside and below", console(100, 30, {0, 0, 99, 29}),
       {0, 0, 25, 80, 30, 100}},
      {"a tall buffer, its window at row 300", console(120, 9001, {0, 300, 119, 329}), {0, 300, 25, 80, 30, 120}},
      {"a window scrolled to the right", console(200, 9001, {40, 10, 119, 34}), {40, 10, 25, 80, 25, 80}},
      {"a window past the buffer's end for a moment", console(80, 22, {0, 0, 79, 24}), {0, 0, 22, 80, 25, 80}},
  };
  for (const Case& c : cases) EXPECT_EQ(placeScreen(c.info, 25, 80), c.placement) << c.what;
}

TEST(ConsoleGeometry, AWholeRedrawBlanksTheWindowBesideAndBelowTheScreen) {
  const std::vector<SMALL_RECT> grown = uncoveredParts({0, 0, 25, 80, 30, 100});
  ASSERT_EQ(grown.size(), 2u);
  EXPECT_TRUE(sameRect(grown[0], {80, 0, 99, 24}));   // beside: rows of the screen, columns 80-99
  EXPECT_TRUE(sameRect(grown[1], {0, 25, 99, 29}));   // below: whole rows 25-29
  const std::vector<SMALL_RECT> tall = uncoveredParts({0, 300, 25, 80, 30, 120});
  ASSERT_EQ(tall.size(), 2u);
  EXPECT_TRUE(sameRect(tall[0], {80, 300, 119, 324}));
  EXPECT_TRUE(sameRect(tall[1], {0, 325, 119, 329}));
  EXPECT_TRUE(uncoveredParts({0, 0, 20, 70, 20, 70}).empty());  // a smaller window is all screen
}

TEST(ConsoleGeometry, TheFreshLineAtTheEndIsBelowWhatTheWindowShows) {
  struct Case {
    const char* what;
    ScreenPlacement placement;
    int row;
    SHORT x, y;
    bool lineFeed;
  } cases[] = {
      {"content down to row 9", {0, 0, 25, 80, 25, 80}, 10, 0, 10, false},
      {"content on the last row: scroll by one", {0, 0, 25, 80, 25, 80}, 25, 0, 24, true},
      {"an empty screen", {0, 0, 25, 80, 25, 80}, 0, 0, 0, false},
      {"a window shrunk to 20 rows, content below it", {0, 0, 20, 70, 20, 70}, 25, 0, 19, true},
      {"a window shrunk to 20 rows, content above its end", {0, 0, 20, 70, 20, 70}, 12, 0, 12, false},
      {"a tall buffer at row 300", {0, 300, 25, 80, 30, 120}, 25, 0, 324, true},
      {"a window scrolled to the right", {40, 10, 25, 80, 25, 80}, 3, 40, 13, false},
  };
  for (const Case& c : cases) {
    const os::win32::FreshLine f = freshLine(c.placement, c.row);
    EXPECT_EQ(f.cursor.X, c.x) << c.what;
    EXPECT_EQ(f.cursor.Y, c.y) << c.what;
    EXPECT_EQ(f.lineFeed, c.lineFeed) << c.what;
  }
}

TEST(ConsoleGeometry, ALargeWriteGoesInChunksOfWholeRows) {
  EXPECT_EQ(rowChunks(25, 80, 8192), (std::vector<RowSpan>{{0, 25}}));
  EXPECT_EQ(rowChunks(100, 300, 8192), (std::vector<RowSpan>{{0, 27}, {27, 27}, {54, 27}, {81, 19}}));
  EXPECT_EQ(rowChunks(3, 10000, 8192), (std::vector<RowSpan>{{0, 1}, {1, 1}, {2, 1}}));  // a row is never split
  EXPECT_TRUE(rowChunks(0, 80, 8192).empty());
}

}  // namespace
