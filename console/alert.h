// The alert: a centred window framed in a single line, in "W+/R", with a row
// of buttons, the selected one in "W+/B". The standard error report shows its
// reports in it (runtime/console_errors.h); the print routines tell of a
// printer that cannot be used.
#pragma once

#include <string>
#include <vector>

class ConsoleRuntime;

// Shows an alert with the given lines and buttons and answers the 0-based
// index of the button chosen. Enter or Space choose the selected button,
// Left/Right and Tab move, a button's first letter chooses it; Esc does not
// close it. The screen under it is restored.
int consoleAlert(ConsoleRuntime& rt, const std::vector<std::string>& lines,
                 const std::vector<std::string>& buttons);
