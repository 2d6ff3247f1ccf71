// Starting an outside program from a procedure: what the screen shows is
// brought up to date first, so it stays visible while the program runs.
// os/process.h states how the program is started.
#pragma once

#include <string>
#include <vector>

#include "os/process.h"

class Runtime;

inline constexpr int kProgramNotStarted = os::kProgramNotStarted;

// os::runProgram after showing the screen as it is.
int runProgram(Runtime& rt, const std::string& path, const std::vector<std::string>& args);
