// Windows error codes (GetLastError) as the DOS-style codes of os/oscodes.h.
// Windows codes below 90 are the DOS codes themselves and pass as they are,
// except those folded onto the code the program tests for (a missing network
// path is a missing path); higher codes fold onto the closest DOS code, 31
// when there is none.
#pragma once

#include "os/oscodes.h"

namespace os::win32 {

int dosCodeFromWin32(unsigned long err);
// The code of the calling thread's last failed Windows call.
int lastDosCode();

}  // namespace os::win32
