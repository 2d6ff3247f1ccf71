// The local clock and the random source. Both are objects handed in, as the
// file system is (CoreRuntime takes them; os::systemClock() and
// os::systemEntropy() otherwise), so that a test can fix the date a file or a
// report carries. Each backend implements the system ones
// (os/posix/clock.cpp, os/win32/clock.cpp); os/portable/fixed_clock.h has the fixed
// ones.
#pragma once

#include <cstdint>

namespace os {

// A moment of the local clock, broken down.
struct LocalDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time now.
  virtual LocalDateTime now() = 0;
};

class Entropy {
 public:
  virtual ~Entropy() = default;
  // 64 bits nobody can foresee: a journal's nonce, the slot of a pooled
  // read lock. Never fails; where the system's source is out of reach the
  // backend falls back on its finest clock.
  virtual uint64_t random() = 0;
};

// The system's clock and random source (one each, shared).
Clock& systemClock();
Entropy& systemEntropy();

}  // namespace os
