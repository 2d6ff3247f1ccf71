// The generator behind the generated tables of the oracle and the pass
// tests: a 64-bit linear congruential one, so that a seed gives the same
// tables on every platform and with every standard library.
#pragma once

#include <cstdint>

namespace floorbench {

struct Rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33);
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
  bool percent(uint32_t p) { return below(100) < p; }
};

}  // namespace floorbench
