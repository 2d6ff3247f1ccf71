// The key buffer. Keys typed ahead wait here; the terminal is asked only when
// the buffer is empty or a caller peeks.
#include "console/keyboard.h"

#include <algorithm>
#include <cmath>

#include "os/terminal.h"

void Keyboard::poll(int timeoutMs) {
  if (!term_) return;
  int k = term_->readKey(timeoutMs);
  if (k != 0) buf_.push_back(k);
}

int Keyboard::inkey(double seconds) {
  if (buf_.empty()) {
    if (seconds < 0) {
      poll(0);
    } else if (seconds == 0) {
      if (term_) poll(-1);
    } else {
      double ms = std::ceil(seconds * 1000.0);
      poll(int(std::min(ms, 2.0e9)));
    }
  }
  if (buf_.empty()) {
    last_ = 0;
    return 0;
  }
  last_ = buf_.front();
  buf_.pop_front();
  return last_;
}

int Keyboard::nextKey() {
  if (buf_.empty()) poll(0);
  return buf_.empty() ? 0 : buf_.front();
}

void Keyboard::clear() {
  buf_.clear();
  if (term_) term_->discardTypeahead();
}

void Keyboard::push(int key) { buf_.push_back(key); }
