// The standard error report on the console: each report that is not quiet is
// shown in the alert (console/alert.h) with the buttons "Quit", "Retry" and
// "Default" as the report allows them. The program installs it; tests of the
// table engine keep the plain standard handler or a scripted one.
#pragma once

#include "runtime/standard_errors.h"

class ConsoleErrorHandler : public StandardErrorHandler {
 public:
  using StandardErrorHandler::StandardErrorHandler;

 protected:
  ErrorAction alert(const ErrorReport& report) override;
};
