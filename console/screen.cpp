// The cell buffer. Everything the user sees is written here first; the
// terminal backend copies it out in flush().
#include "console/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "os/terminal.h"

namespace {

uint64_t textWord(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

bool controlByte(unsigned char c) { return c == '\r' || c == '\n' || c == 7 || c == 8; }

// How many of the first `n` bytes come before the first control byte. Eight
// bytes at a time: a word with no byte below 14 holds none (the classic
// test for a byte below k; it may flag a byte above a true one, never miss
// one), and lines are mostly such words.
size_t ordinaryRun(const unsigned char* s, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = textWord(s + i);
    if (((x - kOnes * 14) & ~x & kHigh) != 0) break;
  }
  while (i < n && !controlByte(s[i])) ++i;
  return i;
}

// Cells for `n` bytes in one colour: four at a time where the cells' layout
// is the little-endian one (byte, then colour), each byte spread into the
// low half of a 16-bit lane beside the colour.
void putRun(os::Cell* cells, const unsigned char* s, size_t n, uint8_t attr) {
  size_t k = 0;
  if constexpr (std::endian::native == std::endian::little && sizeof(os::Cell) == 2) {
    const uint64_t colour = 0x0100010001000100ull * attr;
    for (; k + 4 <= n; k += 4) {
      uint32_t four;
      std::memcpy(&four, s + k, 4);
      uint64_t v = four;
      v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
      v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
      v |= colour;
      std::memcpy(static_cast<void*>(cells + k), &v, 8);
    }
  }
  for (; k < n; ++k) cells[k] = os::Cell{s[k], attr};
}

}  // namespace

Screen::Screen(int rows, int cols) : rows_(rows), cols_(cols) {
  resize(rows, cols);
}

void Screen::resize(int rows, int cols) {
  rows_ = std::max(1, rows);
  cols_ = std::max(1, cols);
  cells_.assign(size_t(rows_) * cols_, os::Cell{' ', attr_});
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
    at(row, int(c)) = os::Cell{uint8_t(bytes[i]), attr};
  }
}

void Screen::newline() {
  if (row_ < rows_ - 1) {
    ++row_;
    return;
  }
  // The whole screen one line up, as scroll() does it, without its general
  // case: every line of a long pass comes here.
  row_ = rows_ - 1;
  const int gone = rowAt_[0];
  std::copy(rowAt_.begin() + 1, rowAt_.end(), rowAt_.begin());
  rowAt_.back() = gone;
  if (blanks_.size() != size_t(cols_) || blanks_[0].attr != attr_) blanks_.assign(size_t(cols_), os::Cell{' ', attr_});
  std::copy_n(blanks_.data(), size_t(cols_), &cells_[size_t(gone) * size_t(cols_)]);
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
    // goes in at once: this is the path of every line of a long report and
    // of the replacement pass.
    const size_t room = std::min(size_t(cols_ - col_), bytes.size() - i);
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
    const size_t n = ordinaryRun(src, room);
    putRun(&at(row_, col_), src, n, attr_);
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
  // Each row is copied from a row of blanks in that colour: a scroll clears
  // a row for every line a long pass writes.
  const size_t width = size_t(right - left + 1);
  if (blanks_.size() != size_t(cols_) || blanks_[0].attr != attr) blanks_.assign(size_t(cols_), os::Cell{' ', attr});
  for (int r = top; r <= bottom; ++r) std::copy_n(blanks_.data(), width, &at(r, left));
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
    if (n == 1) {
      // One line up, as every line break on the last row asks.
      const int gone = *first;
      std::copy(first + 1, last, first);
      rowAt_[size_t(bottom)] = gone;
      clear(bottom, left, bottom, right, attr);
    } else if (n > 0) {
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
