// The real terminal: a Linux terminal in raw mode (signals kept, so Ctrl+C is
// the break key), drawn on its main screen as a console window would be, with
// code page 852 bytes shown as their Unicode glyphs in UTF-8 and the 16 PC
// colours as ANSI colours.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "os/portable/keydecode.h"
#include "os/posix/screen_renderer.h"
#include "os/terminal.h"

namespace os {

class PosixTerminal : public Terminal {
 public:
  ~PosixTerminal() override;
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void present(const ScreenImage& s, bool force) override;
  int readKey(int timeoutMs) override;
  int64_t nowMs() override;
  void restore() override;
  void discardTypeahead() override;
  bool takeBreak(bool altC) override;
  bool ending() const override;
  void invalidate() override;

 private:
  friend std::unique_ptr<Terminal> openPosixTerminal(int in, int out, std::string& whyNot);
  PosixTerminal(int in, int out, int rows, int cols);
  void render();
  // Output that moves the cursor to a fresh line below what `s` shows.
  std::string freshLine(const ScreenImage& s) const;
  // Reads what the terminal has sent, waiting at most `ms` (-1 without limit).
  // Answers false when a signal cut the wait short.
  bool fill(int ms);
  void decodeAll(bool pauseOver);
  void write(const std::string& bytes);

  int in_, out_, rows_, cols_;
  int shownRows_;  // rows of the screen that fit in the window now
  const ScreenImage* screen_ = nullptr;
  bool dirty_ = false;
  bool restored_ = false;
  int64_t lastRender_ = 0;
  int64_t lastPeek_ = 0;
  int64_t partialSince_ = -1;
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  std::deque<int> keys_;
};

// openTerminal() (os/terminal.h) on a given pair of descriptors; tests use a
// pseudo-terminal.
std::unique_ptr<Terminal> openPosixTerminal(int in, int out, std::string& whyNot);

}  // namespace os
