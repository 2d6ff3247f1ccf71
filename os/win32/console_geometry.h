// Where the program's screen lies in the console's screen buffer, and what
// a change of the console's size does to it. Pure functions of what
// GetConsoleScreenBufferInfo answers, so that the decisions are tested
// without a console.
//
// The screen keeps the size the window had at start. It is drawn from the
// window's top-left cell; a window that became smaller shows the screen's
// top-left part (as the POSIX terminal does), and a larger one the whole
// screen with blanks beside and below it. Only a change of the buffer's size
// (WINDOW_BUFFER_SIZE_EVENT: a resize in Windows Terminal, or in a console
// window that wraps its text on resize) moves the screen to the window's new
// place and draws all of it again; a window the user scrolled, or resized
// over an unchanged buffer, still shows the buffer's cells, so the screen
// stays where it is.
#pragma once

#include <windows.h>

#include <vector>

namespace os::win32 {

struct ScreenPlacement {
  int left = 0, top = 0;      // the buffer cell that shows screen cell (0, 0)
  int rows = 0, cols = 0;     // the screen's rows and columns that the window shows, from its top-left
  int windowRows = 0, windowCols = 0;  // the window's own size
  bool operator==(const ScreenPlacement&) const = default;
};

// The placement of a screen of `screenRows` by `screenCols` in the console
// that `info` describes.
ScreenPlacement placeScreen(const CONSOLE_SCREEN_BUFFER_INFO& info, int screenRows, int screenCols);

// The window's cells that the screen does not cover (right of it and below
// it), as at most two rectangles of buffer cells; a whole redraw blanks them
// as the POSIX terminal clears its window.
std::vector<SMALL_RECT> uncoveredParts(const ScreenPlacement& p);

// Where the cursor goes when the program ends, so that what the shell writes
// next starts on a fresh line: the start of screen row `row` (rowBelowContent,
// os/terminal.h), or, when that row is not shown, the start of the last row
// shown followed by a line feed that scrolls the console by one row.
struct FreshLine {
  COORD cursor{};
  bool lineFeed = false;
};
FreshLine freshLine(const ScreenPlacement& p, int row);

// The rectangles of at most `maxCells` cells, whole rows each, that a
// rectangle of `rows` rows by `cols` columns is written in: a console limits
// what one WriteConsoleOutputW takes (older Windows to 64 KiB).
struct RowSpan {
  int first = 0, count = 0;
  bool operator==(const RowSpan&) const = default;
};
std::vector<RowSpan> rowChunks(int rows, int cols, int maxCells);

}  // namespace os::win32
