/*
 * Works out, by arithmetic alone, which buffer cells the screen takes. placeScreen() yields the
 * placement from which uncoveredParts() and freshLine() derive their cells; rowChunks() stands
 * apart and splits a rectangle into bands of rows.
 */
#include "os/win32/console_geometry.h"

#include <algorithm>

namespace os::win32 {

ScreenPlacement placeScreen(const CONSOLE_SCREEN_BUFFER_INFO& info, int screenRows, int screenCols) {
  ScreenPlacement p;
  p.left = std::max<int>(info.srWindow.Left, 0);
  p.top = std::max<int>(info.srWindow.Top, 0);
  // Window edges are inclusive, hence the + 1.
  p.windowRows = std::max(info.srWindow.Bottom - info.srWindow.Top + 1, 0);
  p.windowCols = std::max(info.srWindow.Right - info.srWindow.Left + 1, 0);
  // A window reaches past the buffer only for a moment while both change;
  // the buffer's cells are all there is to draw on.
  p.rows = std::clamp(std::min(screenRows, p.windowRows), 0, std::max(info.dwSize.Y - p.top, 0));
  p.cols = std::clamp(std::min(screenCols, p.windowCols), 0, std::max(info.dwSize.X - p.left, 0));
  return p;
}

std::vector<SMALL_RECT> uncoveredParts(const ScreenPlacement& p) {
  std::vector<SMALL_RECT> parts;
  const int right = p.left + p.windowCols - 1, bottom = p.top + p.windowRows - 1;
  // A 25 by 80 screen in a 30 by 100 window at (0, 0) leaves columns 80-99 of rows 0-24 here, and
  // rows 25-29 at full width below, so the two never overlap.
  if (p.cols < p.windowCols && p.rows > 0)
    parts.push_back({SHORT(p.left + p.cols), SHORT(p.top), SHORT(right), SHORT(p.top + p.rows - 1)});
  if (p.rows < p.windowRows && p.windowCols > 0)
    parts.push_back({SHORT(p.left), SHORT(p.top + p.rows), SHORT(right), SHORT(bottom)});
  return parts;
}

FreshLine freshLine(const ScreenPlacement& p, int row) {
  const int shown = std::max(p.rows, 1);
  if (row < shown) return {COORD{SHORT(p.left), SHORT(p.top + std::max(row, 0))}, false};
  return {COORD{SHORT(p.left), SHORT(p.top + shown - 1)}, true};
}

// 25 rows of 80 columns with maxCells 800 give {0, 10}, {10, 10}, {20, 5}. A row wider than
// maxCells still goes out whole, one row per span.
std::vector<RowSpan> rowChunks(int rows, int cols, int maxCells) {
  std::vector<RowSpan> spans;
  const int step = std::max(1, maxCells / std::max(cols, 1));
  for (int first = 0; first < rows; first += step) spans.push_back({first, std::min(step, rows - first)});
  return spans;
}

}  // namespace os::win32
