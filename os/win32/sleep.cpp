/*
 * Pauses the calling thread; without the test, -1 would wait forever.
 */
#include "os/sleep.h"

#include <windows.h>

namespace os {

void sleepMs(int ms) {
  if (ms > 0) Sleep(DWORD(ms));
}

}  // namespace os
