// Screen: the cell buffer that is the truth about what the user sees. The
// terminal backend only mirrors it. Cells hold a byte of the console code page
// (852) and a colour attribute (low nibble foreground, high nibble background,
// as the PC text screen has them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/terminal.h"

class Screen final : public os::ScreenImage {
 public:
  Screen(int rows = 25, int cols = 80);

  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  // Resizes and clears (used once at start, from the terminal's size).
  void resize(int rows, int cols);

  // The terminal that mirrors this screen; none in plain tests.
  void attach(os::Terminal* t) { term_ = t; }
  os::Terminal* terminal() const { return term_; }

  // Cursor.
  int row() const override { return row_; }
  int col() const override { return col_; }
  void setPos(int row, int col);          // SETPOS; clamped to the screen
  bool cursorVisible() const override { return cursorOn_; }
  void setCursor(bool on) { cursorOn_ = on; }

  // Current standard colour attribute used by writes and clears.
  uint8_t attr() const { return attr_; }
  void setAttr(uint8_t a) { attr_ = a; }
  // The colour setting's slots (SETCOLOR): 0 standard (the same as attr()),
  // 1 enhanced, 2 border, 3 background, 4 unselected.
  uint8_t slot(int i) const { return i == 0 ? attr_ : slots_[size_t(i)]; }
  void setSlot(int i, uint8_t a) {
    if (i == 0) attr_ = a;
    else slots_[size_t(i)] = a;
  }

  // Writes bytes at (row, col) in `attr`, clipped at the right edge; does not
  // move the cursor.
  void put(int row, int col, std::string_view bytes, uint8_t attr);
  // Teletype output for line output to the screen: writes at the cursor in the
  // standard colour, CR to column 0, LF to the next row, BEL rings, BS steps
  // back; the screen scrolls up when a line break reaches past the last row.
  // Every other byte is shown as its glyph. A byte written in the last column
  // wraps only when the next one comes. Hands the change to the terminal.
  void teletype(std::string_view bytes);
  // Fills a rectangle with blanks in `attr` (SCROLL with 0 lines).
  void clear(int top, int left, int bottom, int right, uint8_t attr);
  // Scrolls a rectangle up (n > 0) or down (n < 0), blanking the new rows.
  void scroll(int top, int left, int bottom, int right, int n, uint8_t attr);
  void clearAll() { clear(0, 0, rows_ - 1, cols_ - 1, attr_); setPos(0, 0); }

  // A row's cells are contiguous; rows are reached through rowAt_, so that
  // scrolling whole rows (every line of a long pass) moves no cells.
  const os::Cell& at(int row, int col) const { return cells_[size_t(rowAt_[size_t(row)]) * cols_ + col]; }
  os::Cell& at(int row, int col) { return cells_[size_t(rowAt_[size_t(row)]) * cols_ + col]; }
  const os::Cell* rowCells(int row) const override { return &at(row, 0); }
  // The bytes of one row, as text (for tests and error.log).
  std::string rowText(int row) const;

  // Number of bells rung so far (BEL written); the terminal sounds them.
  int bells() const override { return bells_; }

  // Hands changes to the terminal (a no-op without one). The terminal batches
  // them: during continuous output it sends at most every few tens of
  // milliseconds, and always before it waits for a key.
  void flush();
  // Sends the changes at once.
  void sync();

 private:
  void newline();
  int rows_, cols_;
  std::vector<os::Cell> cells_;
  std::vector<int> rowAt_;  // storage row of each screen row
  std::vector<os::Cell> blanks_;  // a row of blanks in the colour last cleared with
  int row_ = 0, col_ = 0;
  // A byte written in the last column leaves the cursor there; the next byte
  // starts a new row (so a full-width line followed by CR LF leaves no gap).
  bool wrapPending_ = false;
  bool cursorOn_ = true;
  uint8_t attr_ = 0x07;
  uint8_t slots_[5] = {0x07, 0x70, 0x00, 0x00, 0x70};
  int bells_ = 0;
  os::Terminal* term_ = nullptr;
};
