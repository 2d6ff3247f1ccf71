// A clock that stands still and a random source that repeats itself: for
// tests whose files and reports must come out byte for byte the same.
#pragma once

#include "os/clock.h"

namespace os {

class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime at) : at_(at) {}
  LocalDateTime now() override { return at_; }
  void set(LocalDateTime at) { at_ = at; }

 private:
  LocalDateTime at_;
};

// A fixed sequence (splitmix64 from `seed`): distinct values, the same in
// every run.
class FixedEntropy : public Entropy {
 public:
  explicit FixedEntropy(uint64_t seed = 1) : state_(seed) {}
  uint64_t random() override {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

}  // namespace os
