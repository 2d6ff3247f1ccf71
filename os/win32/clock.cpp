#include "os/clock.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

namespace os {

namespace {

class Win32Clock : public Clock {
 public:
  LocalDateTime now() override {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }
};

class Win32Entropy : public Entropy {
 public:
  uint64_t random() override {
    uint64_t n = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&n), sizeof n, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) return n;
    // The system's generator refused: the performance counter, spread over
    // the word.
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return uint64_t(c.QuadPart) * 0x9E3779B97F4A7C15ull;
  }
};

}  // namespace

// One each for the whole program: they keep no state.
Clock& systemClock() { static Win32Clock clock; return clock; }
Entropy& systemEntropy() { static Win32Entropy entropy; return entropy; }

}  // namespace os
