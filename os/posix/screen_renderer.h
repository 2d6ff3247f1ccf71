// Turns the differences between what a terminal shows and the screen image
// into ANSI (xterm) output bytes: cursor moves, SGR colours, code page 852
// bytes as their Unicode glyphs in UTF-8. Kept apart from the terminal so
// that it can be tested alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/terminal.h"

namespace os {

class ScreenRenderer {
 public:
  // The bytes that bring the terminal from its last known state to `s`
  // (everything, the first time or after invalidate()).
  std::string render(const ScreenImage& s);
  // Forget what the terminal shows (it was resized, or continued after a
  // stop): the next render draws everything.
  void invalidate() { valid_ = false; }
  // The terminal's window size now. Cells beyond it are not drawn (a smaller
  // window shows the image's top-left part), so no output wraps or scrolls
  // the terminal. Invalidate after a change, so that cells that came into
  // view are drawn.
  void clip(int rows, int cols) {
    clipRows_ = rows;
    clipCols_ = cols;
  }

 private:
  std::vector<Cell> shown_;
  int rows_ = 0, cols_ = 0;
  int clipRows_ = 1 << 16, clipCols_ = 1 << 16;
  bool valid_ = false;
  int bells_ = 0;
};

// The SGR sequence for a PC attribute (0x07, the start colour, is the
// terminal's own default colours).
std::string sgrFor(uint8_t attr);

}  // namespace os
