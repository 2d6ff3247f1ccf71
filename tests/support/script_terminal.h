// A headless terminal that also takes a picture of the screen every time the
// program waits for a key, so tests can see what the user would see.
#pragma once

#include <string>
#include <vector>

#include "console/headless_terminal.h"

struct ScreenShot {
  std::vector<std::string> rows;
  std::vector<os::Cell> cells;
  int row = 0, col = 0;
  bool cursor = false;
  uint8_t attr(int r, int c) const { return cells[size_t(r) * rows[0].size() + size_t(c)].attr; }
};

// The bytes of one row of what a terminal is shown.
inline std::string rowText(const os::ScreenImage& s, int row) {
  const os::Cell* cells = s.rowCells(row);
  std::string text;
  for (int c = 0; c < s.cols(); ++c) text.push_back(char(cells[c].ch));
  return text;
}

inline ScreenShot shoot(const os::ScreenImage& s) {
  ScreenShot shot;
  for (int r = 0; r < s.rows(); ++r) {
    shot.rows.push_back(rowText(s, r));
    const os::Cell* cells = s.rowCells(r);
    shot.cells.insert(shot.cells.end(), cells, cells + s.cols());
  }
  shot.row = s.row();
  shot.col = s.col();
  shot.cursor = s.cursorVisible();
  return shot;
}

class ScriptTerminal : public HeadlessTerminal {
 public:
  void present(const os::ScreenImage& s, bool force) override {
    screen_ = &s;
    HeadlessTerminal::present(s, force);
  }
  int readKey(int timeoutMs) override {
    if (screen_ && timeoutMs != 0) shots.push_back(shoot(*screen_));
    return HeadlessTerminal::readKey(timeoutMs);
  }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) pushKey(k);
  }
  void text(std::string_view s) {
    for (unsigned char c : s) pushKey(c);
  }
  std::vector<ScreenShot> shots;

 private:
  const os::ScreenImage* screen_ = nullptr;
};
