// The test terminal: scripted keys on a fake clock.
#include "platform/terminal.h"

int HeadlessTerminal::readKey(int timeoutMs) {
  if (keys_.empty()) {
    if (timeoutMs < 0) return 27;  // a forgotten key must not hang a test
    clock_ += timeoutMs;
    return 0;
  }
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
