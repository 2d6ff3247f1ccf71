// The program's arguments. The job itself takes none: it always works in the
// current directory. The few arguments known here only print something, and
// anything else is refused, so a mistyped option never starts the job.
#pragma once

#include <cstdio>
#include <optional>

// Exit codes of the program.
constexpr int kExitOk = 0;      // the job ran to its end, or help or version was printed
constexpr int kExitEnded = 1;   // ended from the error report, by the break key, or no usable terminal
constexpr int kExitFailed = 2;  // an unknown argument, or an unexpected internal failure

// Answers the arguments that are not the job: usage for -h, --help, /?, /h
// and /help (the slash forms in any case), name and version for --version
// (to `out`), and a one-line refusal of any other argument (to `err`). Returns the exit code when the program should
// end here, or nothing when there are no arguments and the job should run.
// Touches no file and no terminal mode.
std::optional<int> answerArguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
