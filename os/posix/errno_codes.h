// errno values as the DOS-style codes of os/oscodes.h.
#pragma once

#include "os/oscodes.h"

int dosCodeFromErrno(int err);
