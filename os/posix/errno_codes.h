// errno values as the DOS-style codes of os/oscodes.h.
#pragma once

#include "os/oscodes.h"

namespace os {

int dosCodeFromErrno(int err);

}  // namespace os
