#include "os/win32/held_retry.h"

#include <windows.h>

namespace os::win32 {

bool mayPass(unsigned long err, bool accessDeniedLasts) {
  switch (err) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING: return true;
    // A program that opened the file for deleting, or one whose delete is
    // still pending (Windows answers access denied then), lets go soon.
    case ERROR_ACCESS_DENIED: return !accessDeniedLasts;
    default: return false;
  }
}

unsigned long retryWhileHeld(const std::function<unsigned long()>& attempt,
                             const std::function<bool()>& accessDeniedLasts,
                             const std::function<void(unsigned long ms)>& pause) {
  unsigned long err = attempt();
  for (int n = 1; n < kHeldTries && err != ERROR_SUCCESS; ++n) {
    if (!mayPass(err, err == ERROR_ACCESS_DENIED && accessDeniedLasts())) break;
    pause(kHeldPauseStepMs * unsigned(n));
    err = attempt();
  }
  return err;
}

}  // namespace os::win32
