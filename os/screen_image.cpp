// What a screen image shows, for every terminal backend.
#include "os/terminal.h"

namespace os {

namespace {

// Bytes the console font draws as nothing: blank, NUL and the code page's
// no-break space.
bool blankGlyph(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

}  // namespace

int rowBelowContent(const ScreenImage& s) {
  for (int r = s.rows() - 1; r >= 0; --r) {
    const Cell* cells = s.rowCells(r);
    for (int c = 0; c < s.cols(); ++c)
      if (!blankGlyph(cells[c].ch) || (cells[c].attr & 0xF0) != 0) return r + 1;
  }
  return 0;
}

}  // namespace os
