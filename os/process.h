// Starting an outside program (the mailer) as a child process.
//
// The program is started directly with an argument vector, never through a
// shell, so no character of an argument (blanks, ";", "$", quotes) can change
// what is run: each argument arrives as exactly one argument. Its standard
// input, output and error are discarded (the null device), so nothing it
// prints reaches the screen, and the caller waits until it has ended.
#pragma once

#include <string>
#include <vector>

namespace os {

// Failure code of runProgram when the program could not be started at all
// (missing, not executable, not a program the system can run).
inline constexpr int kProgramNotStarted = -1;

// Runs `path` (a name without a directory is taken from the current
// directory, never looked up along PATH) with `args` as its arguments (the
// program's own name is put ahead of them) and waits for it. Answers its exit
// code (0-255), 128 + the signal number when a signal ended it (POSIX), or
// kProgramNotStarted. Never throws.
int runProgram(const std::string& path, const std::vector<std::string>& args);

}  // namespace os
