#include "os/clock.h"

#include <sys/random.h>
#include <time.h>

namespace os {

namespace {

class PosixClock : public Clock {
 public:
  LocalDateTime now() override {
    time_t t = time(nullptr);
    struct tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
};

class PosixEntropy : public Entropy {
 public:
  uint64_t random() override {
    uint64_t n = 0;
    if (getrandom(&n, sizeof n, GRND_NONBLOCK) == ssize_t(sizeof n)) return n;
    // No entropy yet (early boot) or no getrandom: the monotonic clock's
    // nanoseconds, spread over the word.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec)) * 0x9E3779B97F4A7C15ull;
  }
};

}  // namespace

// One each for the whole program: they keep no state.
Clock& systemClock() { static PosixClock clock; return clock; }
Entropy& systemEntropy() { static PosixEntropy entropy; return entropy; }

}  // namespace os
