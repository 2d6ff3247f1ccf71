// Windows error codes (GetLastError) as the DOS-style codes of os/oscodes.h.
// The low Windows codes are the DOS codes themselves; the rest fold onto the
// closest one the program knows, so every os/ call answers the same set on
// both backends.
#pragma once

#include "os/oscodes.h"

namespace os::win32 {

int dosCodeFromWin32(unsigned long err);
// The code of the calling thread's last failed Windows call.
int lastDosCode();

}  // namespace os::win32
