// A terminal without a screen: keys come from a script and waiting advances a
// fake clock, so a one-second pause takes no time. Tests and the tools that
// only need a runtime (the sample data generator, benchmarks) run on it. A
// wait without limit on an empty script answers Esc, so a forgotten key can
// never hang a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "os/terminal.h"

class HeadlessTerminal : public os::Terminal {
 public:
  HeadlessTerminal(int rows = 25, int cols = 80) : rows_(rows), cols_(cols) {}
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void present(const os::ScreenImage&, bool) override {}
  int readKey(int timeoutMs) override;
  int64_t nowMs() override { return clock_; }

  void pushKey(int k) { keys_.push_back({k, 0}); }
  // A key that arrives only after `ms` more of waiting (for timed waits).
  void pushKeyAfter(int k, int64_t ms) { keys_.push_back({k, clock_ + ms}); }
  bool takeBreak(bool altC) override;
  // The break key (Ctrl+C) as a test sends it.
  void sendBreak() { break_ = true; }
  size_t pending() const { return keys_.size(); }
  int64_t clock() const { return clock_; }

 private:
  int rows_, cols_;
  std::deque<std::pair<int, int64_t>> keys_;  // key, clock time it arrives
  int64_t clock_ = 0;
  bool break_ = false;
  int idleEsc_ = 0;  // Esc answers given to an empty script in a row
};
