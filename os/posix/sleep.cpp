#include "os/sleep.h"

#include <time.h>

namespace os {

void sleepMs(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
  // Not resumed after a signal: the break key is to be looked at now.
  nanosleep(&ts, nullptr);
}

}  // namespace os
