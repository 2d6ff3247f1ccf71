// The screen and keyboard operations as procedures call them.
#include "console/console.h"

#include <algorithm>

#include "console/color.h"
#include "console/console_runtime.h"

namespace {

// Starts from the current attribute, which parseColorEntry leaves alone when it fails, so an empty
// or invalid colour draws in the current one. Only the entry before the first comma counts.
uint8_t attrOr(ConsoleRuntime& rt, std::string_view color) {
  uint8_t a = rt.screen.attr();
  if (!color.empty()) parseColorEntry(color.substr(0, color.find(',')), a);
  return a;
}

bool cancelOn(ConsoleRuntime& rt) {
  Value v = rt.settings.get(SET_CANCEL);
  // A setting that was never given counts as on.
  return v.isNil() || v.log();
}

}  // namespace

std::string SETCOLOR(ConsoleRuntime& rt) { return colorSpec(rt.screen); }

std::string SETCOLOR(ConsoleRuntime& rt, std::string_view colors) {
  // Taken before the change, so a caller can restore all five slots by passing the answer back in.
  std::string old = colorSpec(rt.screen);
  applyColorString(rt.screen, colors);
  return old;
}

uint8_t standardAttr(ConsoleRuntime& rt) { return rt.screen.slot(0); }
uint8_t enhancedAttr(ConsoleRuntime& rt) { return rt.screen.slot(1); }

void SCROLL(ConsoleRuntime& rt, int top, int left, int bottom, int right, int n) {
  if (n == 0) rt.screen.clear(top, left, bottom, right, rt.screen.attr());
  else rt.screen.scroll(top, left, bottom, right, n, rt.screen.attr());
  rt.screen.flush();
}

void SETPOS(ConsoleRuntime& rt, int row, int col) { rt.screen.setPos(row, col); }
void DEVPOS(ConsoleRuntime& rt, int row, int col) { rt.screen.setPos(row, col); }

void DEVOUT(ConsoleRuntime& rt, std::string_view text, std::string_view color) {
  Screen& s = rt.screen;
  s.put(s.row(), s.col(), text, attrOr(rt, color));
  // The cursor stops at the last column instead of wrapping: at column 75 of 80, ten characters
  // leave it at 79. The sum is limited before it is narrowed to int.
  s.setPos(s.row(), int(std::min<size_t>(size_t(s.col()) + text.size(), size_t(s.cols() - 1))));
  s.flush();
}

void SAY(ConsoleRuntime& rt, int row, int col, std::string_view text, std::string_view color) {
  rt.screen.setPos(row, col);
  DEVOUT(rt, text, color);
}

void DISPBOX(ConsoleRuntime& rt, int top, int left, int bottom, int right, std::string_view frame,
             std::string_view color) {
  Screen& s = rt.screen;
  uint8_t a = attrOr(rt, color);
  // Corners may come in either order; the loops below need top <= bottom and left <= right.
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  // Fewer than eight frame bytes: the missing ones are blanks.
  char f[9];
  // Frame bytes run clockwise from the top left corner: 0 corner, 1 top, 2 corner, 3 right, 4
  // corner, 5 bottom, 6 corner, 7 left.
  for (size_t i = 0; i < 9; ++i) f[i] = i < frame.size() ? frame[i] : ' ';
  auto cell = [&](int r, int c, char ch) { s.put(r, c, std::string_view(&ch, 1), a); };
  for (int c = left + 1; c < right; ++c) {
    cell(top, c, f[1]);
    // In a box one row high or one column wide both edges share the same cells; these tests keep
    // the second edge from overwriting the first.
    if (bottom != top) cell(bottom, c, f[5]);
  }
  for (int r = top + 1; r < bottom; ++r) {
    cell(r, left, f[7]);
    if (right != left) cell(r, right, f[3]);
  }
  cell(top, left, f[0]);
  if (right != left) cell(top, right, f[2]);
  if (bottom != top) {
    cell(bottom, right, f[4]);
    if (right != left) cell(bottom, left, f[6]);
  }
  // A ninth byte fills the inside.
  if (frame.size() > 8)
    for (int r = top + 1; r < bottom; ++r)
      for (int c = left + 1; c < right; ++c) cell(r, c, f[8]);
  // Leaves the cursor on the first cell inside the frame, so a caller that needs its old position
  // must save it beforehand, as consoleAlert does.
  s.setPos(top + 1, left + 1);
  s.flush();
}

int SETCURSOR(ConsoleRuntime& rt) { return rt.screen.cursorVisible() ? 1 : 0; }

int SETCURSOR(ConsoleRuntime& rt, int shape) {
  int old = SETCURSOR(rt);
  rt.screen.setCursor(shape != 0);
  rt.screen.flush();
  return old;
}

int ROW(ConsoleRuntime& rt) { return rt.screen.row(); }
int COL(ConsoleRuntime& rt) { return rt.screen.col(); }
int MAXROW(ConsoleRuntime& rt) { return rt.screen.rows() - 1; }
int MAXCOL(ConsoleRuntime& rt) { return rt.screen.cols() - 1; }

std::string SAVESCREEN(ConsoleRuntime& rt, int top, int left, int bottom, int right) {
  Screen& s = rt.screen;
  std::string out;
  if (bottom >= top && right >= left) {
    // At most a screenful up front: a region reaching past the screen still
    // grows as it goes.
    const size_t cells = size_t(int64_t(bottom) - top + 1) * size_t(int64_t(right) - left + 1);
    out.reserve(std::min(cells, size_t(s.rows()) * size_t(s.cols())) * 2);
  }
  // Two bytes per cell, character then attribute, row by row: 2 rows of 3 columns give 12 bytes.
  // Cells off the screen are stored as blanks so that every later cell keeps the offset RESTSCREEN
  // expects. An inverted region gives an empty string.
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      if (r < 0 || r >= s.rows() || c < 0 || c >= s.cols()) {
        out.push_back(' ');
        out.push_back(char(0x07));
      } else {
        out.push_back(char(s.at(r, c).ch));
        out.push_back(char(s.at(r, c).attr));
      }
    }
  return out;
}

void RESTSCREEN(ConsoleRuntime& rt, int top, int left, int bottom, int right, const std::string& saved) {
  Screen& s = rt.screen;
  size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, i += 2) {
      // A saved string shorter than the region ends the restore early; the cells already put back
      // stay and are shown.
      if (i + 1 >= saved.size()) {
        s.flush();
        return;
      }
      // Cells off the screen are skipped, but the loop still steps over their two bytes, which
      // keeps the rest aligned.
      if (r >= 0 && r < s.rows() && c >= 0 && c < s.cols())
        s.at(r, c) = os::Cell{uint8_t(saved[i]), uint8_t(saved[i + 1])};
    }
  s.flush();
}

int INKEY(ConsoleRuntime& rt, double seconds) {
  for (;;) {
    int k = rt.keys.inkey(seconds);
    // Alt-C is acted on before it can be returned as a key, and the break check runs on every
    // pass, even one that brought no key.
    if (k == K_ALT_C && cancelOn(rt)) rt.cancel();
    rt.checkBreak();
    // Waiting without limit ends only with a key; a real terminal answers 0
    // early when a signal came in, so look again.
    if (k != 0 || seconds != 0 || rt.keys.terminal() == nullptr) return k;
  }
}

int LASTKEY(ConsoleRuntime& rt) { return rt.keys.lastKey(); }
int NEXTKEY(ConsoleRuntime& rt) { return rt.keys.nextKey(); }
void CLEAR_TYPEAHEAD(ConsoleRuntime& rt) { rt.keys.clear(); }

void __KEYBOARD(ConsoleRuntime& rt, std::string_view keys) {
  // Pending keys are discarded first, so the given text replaces the typeahead. Taking the bytes
  // as unsigned keeps codes from 128 to 255 positive.
  rt.keys.clear();
  for (unsigned char c : keys) rt.keys.push(c);
}

// Adds to the waiting keys without clearing them, and takes an int, so codes above 255 can be
// pushed too.
void KEYBOARD_PUSH(ConsoleRuntime& rt, int key) { rt.keys.push(key); }

void BELL(ConsoleRuntime& rt) {
  rt.screen.teletype("\x07");
  rt.screen.flush();
}
