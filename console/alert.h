// The standard error report on the console: a centred alert framed in a single
// line, in "W+/R", with the buttons "Quit", "Retry" and "Default" as the
// report allows them, the selected one in "W+/B".
#pragma once

#include <string>
#include <vector>

#include "core/errors.h"

class ConsoleErrorHandler : public StandardErrorHandler {
 protected:
  ErrorAction alert(Runtime& rt, const ErrorReport& report) override;
};

// Shows an alert with the given lines and buttons and answers the 0-based
// index of the button chosen. Enter or Space choose the selected button,
// Left/Right and Tab move, a button's first letter chooses it; Esc does not
// close it. The screen under it is restored.
int consoleAlert(Runtime& rt, const std::vector<std::string>& lines,
                 const std::vector<std::string>& buttons);
