#include "console/headless_terminal.h"

#include <stdexcept>

int HeadlessTerminal::readKey(int timeoutMs) {
  if (keys_.empty()) {
    if (timeoutMs < 0) {
      // A forgotten key must not hang a test; a loop that ignores Esc (the
      // yes/no window, the error alert) would still spin, so stop it loudly.
      if (++idleEsc_ > 10000) throw std::runtime_error("headless terminal: key script exhausted");
      return 27;
    }
    clock_ += timeoutMs;
    return 0;
  }
  idleEsc_ = 0;
  auto [key, when] = keys_.front();
  if (when > clock_) {
    if (timeoutMs >= 0 && when > clock_ + timeoutMs) {
      clock_ += timeoutMs;
      return 0;
    }
    clock_ = when;
  }
  keys_.pop_front();
  return key;
}

bool HeadlessTerminal::takeBreak(bool altC) {
  if (break_) {
    break_ = false;
    return true;
  }
  if (!altC) return false;
  for (auto it = keys_.begin(); it != keys_.end() && it->second <= clock_; ++it) {
    if (it->first == 302) {
      keys_.erase(it);
      return true;
    }
  }
  return false;
}
