/*
 * Syncs the screen, then runs the program; an empty path returns before either step.
 */
#include "runtime/process.h"

#include "runtime/runtime.h"

int runProgram(Runtime& rt, const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return kProgramNotStarted;
  rt.screen.sync();
  return os::runProgram(path, args);
}
