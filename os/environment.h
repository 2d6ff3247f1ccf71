// What the program learns about the computer it runs on: its name. Each
// backend implements it (os/posix/environment.cpp); the rules are the same
// everywhere. The local clock is os/clock.h.
#pragma once

#include <string>

namespace os {

// This computer's name for the configuration's station section: the
// environment variable COMPUTERNAME when it is set and not empty, else the
// host name ("" when neither is known).
std::string computerName();

}  // namespace os
