// The cell buffer. Everything the user sees is written here first; the
// terminal backend copies it out in flush().
#include "console/screen.h"

#include <algorithm>

#include "os/terminal.h"

Screen::Screen(int rows, int cols) : rows_(rows), cols_(cols) {
  resize(rows, cols);
}

void Screen::resize(int rows, int cols) {
  rows_ = std::max(1, rows);
  cols_ = std::max(1, cols);
  cells_.assign(size_t(rows_) * cols_, Cell{' ', attr_});
  rowAt_.resize(size_t(rows_));
  for (int r = 0; r < rows_; ++r) rowAt_[size_t(r)] = r;
  row_ = col_ = 0;
  wrapPending_ = false;
}

void Screen::setPos(int row, int col) {
  wrapPending_ = false;
  row_ = std::clamp(row, 0, rows_ - 1);
  col_ = std::clamp(col, 0, cols_ - 1);
}

void Screen::put(int row, int col, std::string_view bytes, uint8_t attr) {
  if (row < 0 || row >= rows_) return;
  for (size_t i = 0; i < bytes.size(); ++i) {
    long c = long(col) + long(i);
    if (c >= cols_) break;
    if (c < 0) continue;
    at(row, int(c)) = Cell{uint8_t(bytes[i]), attr};
  }
}

void Screen::newline() {
  if (row_ >= rows_ - 1) {
    scroll(0, 0, rows_ - 1, cols_ - 1, 1, attr_);
    row_ = rows_ - 1;
  } else {
    ++row_;
  }
}

void Screen::teletype(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    switch (b) {
      case '\r':
        col_ = 0;
        wrapPending_ = false;
        ++i;
        continue;
      case '\n':
        newline();
        wrapPending_ = false;
        ++i;
        continue;
      case 7:
        ++bells_;
        ++i;
        continue;
      case 8:
        if (wrapPending_) wrapPending_ = false;
        else if (col_ > 0) --col_;
        ++i;
        continue;
      default:
        break;
    }
    if (wrapPending_) {
      col_ = 0;
      newline();
      wrapPending_ = false;
    }
    // A run of ordinary bytes up to the next control byte or the row's end
    // goes in at once: this is the path of every line of a long report.
    size_t room = size_t(cols_ - col_);
    size_t n = 0;
    Cell* cell = &at(row_, col_);
    while (n < room && i + n < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i + n]);
      if (c == '\r' || c == '\n' || c == 7 || c == 8) break;
      cell[n] = Cell{c, attr_};
      ++n;
    }
    i += n;
    col_ += int(n);
    if (col_ >= cols_) {
      col_ = cols_ - 1;
      wrapPending_ = true;
    }
  }
  flush();
}

void Screen::clear(int top, int left, int bottom, int right, uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (left > right) return;
  for (int r = top; r <= bottom; ++r) std::fill(&at(r, left), &at(r, left) + (right - left + 1), Cell{' ', attr});
}

void Screen::scroll(int top, int left, int bottom, int right, int n, uint8_t attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (n == 0 || n >= height || -n >= height) {
    clear(top, left, bottom, right, attr);
    return;
  }
  size_t width = size_t(right - left + 1);
  if (left == 0 && right == cols_ - 1) {
    // Whole rows: turn the row order round instead of moving cells.
    auto first = rowAt_.begin() + top, last = rowAt_.begin() + bottom + 1;
    if (n > 0) {
      std::rotate(first, first + n, last);
      clear(bottom - n + 1, left, bottom, right, attr);
    } else {
      std::rotate(first, last + n, last);
      clear(top, left, top - n - 1, right, attr);
    }
    return;
  }
  if (n > 0) {
    for (int r = top; r <= bottom - n; ++r)
      std::copy_n(&at(r + n, left), width, &at(r, left));
    clear(bottom - n + 1, left, bottom, right, attr);
  } else {
    int m = -n;
    for (int r = bottom; r >= top + m; --r)
      std::copy_n(&at(r - m, left), width, &at(r, left));
    clear(top, left, top + m - 1, right, attr);
  }
}

std::string Screen::rowText(int row) const {
  std::string s;
  if (row < 0 || row >= rows_) return s;
  s.reserve(size_t(cols_));
  for (int c = 0; c < cols_; ++c) s.push_back(char(at(row, c).ch));
  return s;
}

void Screen::flush() {
  if (term_) term_->present(*this, false);
}

void Screen::sync() {
  if (term_) term_->present(*this, true);
}
