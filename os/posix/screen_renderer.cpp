/*
 * Compares the wanted screen image with a remembered copy of the terminal's cells and draws just
 * those that differ, updating the copy as it goes. After a size change or invalidate() it clears
 * the terminal and starts from a blank copy. The returned bytes must reach the terminal, because
 * the copy already counts them as shown.
 */
#include "os/posix/screen_renderer.h"

#include <algorithm>

#include "os/portable/glyphs.h"

namespace os {

namespace {

// PC colour numbers (blue 1, green 2, red 4) to ANSI ones (red 1, green 2, blue 4).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string sgrFor(uint8_t attr) {
  if (attr == 0x07) return "\x1b[0m";
  int fg = kAnsi[attr & 7], bg = kAnsi[(attr >> 4) & 7];
  std::string s = "\x1b[0;";
  // Bit 3 and bit 7 pick the bright ranges: 0x1F gives 97 on 44.
  s += std::to_string((attr & 0x08 ? 90 : 30) + fg);
  s += ';';
  s += std::to_string((attr & 0x80 ? 100 : 40) + bg);
  s += 'm';
  return s;
}

std::string ScreenRenderer::render(const ScreenImage& s) {
  std::string out;
  out += "\x1b[?25l";  // no cursor flicker while drawing
  int curAttr = -1;
  if (!valid_ || rows_ != s.rows() || cols_ != s.cols()) {
    rows_ = s.rows();
    cols_ = s.cols();
    // Matches the cleared screen, so blank cells in the start colour cost no output.
    shown_.assign(size_t(rows_) * cols_, Cell{' ', 0x07});
    out += "\x1b[0m\x1b[H\x1b[2J";
    curAttr = 0x07;
    valid_ = true;
  }
  const int shownRows = std::min(rows_, clipRows_), shownCols = std::min(cols_, clipCols_);
  int termRow = -1, termCol = -1;
  for (int r = 0; r < shownRows; ++r) {
    const Cell* want = s.rowCells(r);
    Cell* have = &shown_[size_t(r) * cols_];
    for (int c = 0; c < shownCols; ++c) {
      if (want[c] == have[c]) continue;
      // A run of changed neighbours needs one cursor move, as each character advances the cursor.
      if (termRow != r || termCol != c) {
        out += "\x1b[";
        out += std::to_string(r + 1);
        out += ';';
        out += std::to_string(c + 1);
        out += 'H';
      }
      if (want[c].attr != curAttr) {
        out += sgrFor(want[c].attr);
        curAttr = want[c].attr;
      }
      appendUtf8(out, cp852Glyph(want[c].ch));
      have[c] = want[c];
      termRow = r;
      termCol = c + 1;
      if (termCol >= shownCols) termRow = -1;  // the terminal's own wrap state: place anew
    }
  }
  if (s.bells() != bells_) {
    // Several bells since the last render sound as one.
    if (s.bells() > bells_) out += '\a';
    bells_ = s.bells();
  }
  if (curAttr != 0x07 && curAttr != -1) out += "\x1b[0m";
  out += "\x1b[";
  out += std::to_string(s.row() + 1);
  out += ';';
  out += std::to_string(s.col() + 1);
  out += 'H';
  if (s.cursorVisible()) out += "\x1b[?25h";
  return out;
}

}  // namespace os
