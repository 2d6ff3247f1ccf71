// A Windows command line is one string; the child's C runtime (and
// CommandLineToArgvW) splits it again. Quoting by the same rules makes every
// argument arrive as exactly one argument, unchanged, whatever it holds:
// blanks, quotes, backslashes, or nothing at all.
#pragma once

#include <string>
#include <vector>

namespace os::win32 {

// The command line for `argv` (argv[0] the program). argv[0] is only put in
// quotes (the splitter takes it up to the next quote, without escapes); the
// other arguments are quoted when empty or holding a blank, tab, newline or
// quote, with backslashes doubled where they come before a quote.
std::wstring commandLine(const std::vector<std::wstring>& argv);

}  // namespace os::win32
