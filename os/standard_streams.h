// The process's standard streams, for the few words that have no screen to
// go to: the plain error report of a runtime without the console's alert,
// and the last resort when error.log cannot be written. Everything else the
// program shows goes through the screen.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Writes `text` to standard error at once (nothing is kept back).
void writeStandardError(std::string_view text);

// Reads one line of standard input without its line end; false at its end.
bool readStandardInputLine(std::string& line);

}  // namespace os
