// Terminal backends mirror the Screen and deliver keys. The real one drives a
// Linux terminal; the headless one serves tests (scripted keys, a fake clock,
// no output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

class Screen;

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Size of the terminal at start.
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // Shows the screen's changes (may batch; `force` sends at once).
  virtual void present(const Screen& s, bool force) = 0;
  // Next key code, waiting at most timeoutMs (-1 without limit); 0 if none.
  virtual int readKey(int timeoutMs) = 0;
  // Milliseconds on this terminal's clock.
  virtual int64_t nowMs() = 0;
  // Puts the terminal back as it was found (idempotent).
  virtual void restore() {}
  // Drops keys typed but not yet read (CLEAR TYPEAHEAD). A script of test
  // keys is not typeahead, so the headless terminal keeps it.
  virtual void discardTypeahead() {}
  // Whether the user asked for a break: the break key was pressed, or, when
  // `altC` is set, an Alt+C (302) waits in the input (it is taken out; other
  // keys stay). Cheap enough for every line of output: a real terminal looks
  // at its input at most every few tens of milliseconds.
  virtual bool takeBreak(bool altC) { (void)altC; return false; }
  // Whether the process was told to end (SIGTERM, SIGHUP, the terminal gone):
  // it then ends like a user break, whatever setting 12 says.
  virtual bool ending() const { return false; }
};

// Tests: keys come from a script; waiting advances a fake clock, so a
// one-second pause takes no time. A wait without limit on an empty script
// answers Esc, so a forgotten key can never hang a test.
class HeadlessTerminal : public Terminal {
 public:
  HeadlessTerminal(int rows = 25, int cols = 80) : rows_(rows), cols_(cols) {}
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void present(const Screen&, bool) override { ++presents_; }
  int readKey(int timeoutMs) override;
  int64_t nowMs() override { return clock_; }

  void pushKey(int k) { keys_.push_back({k, 0}); }
  // A key that arrives only after `ms` more of waiting (for timed waits).
  void pushKeyAfter(int k, int64_t ms) { keys_.push_back({k, clock_ + ms}); }
  bool takeBreak(bool altC) override;
  // The break key (Ctrl+C) as a test sends it.
  void sendBreak() { break_ = true; }
  int presents() const { return presents_; }
  size_t pending() const { return keys_.size(); }
  int64_t clock() const { return clock_; }

 private:
  int rows_, cols_;
  std::deque<std::pair<int, int64_t>> keys_;  // key, clock time it arrives
  int64_t clock_ = 0;
  int presents_ = 0;
  bool break_ = false;
  int idleEsc_ = 0;  // Esc answers given to an empty script in a row
};
