// The standard error report: the error service the runtime installs.
//
// Quiet for an open refused with OS code 32 and for a failed append lock
// (both only when a default is allowed): the network-error flag is set and
// Default answered. Every other report goes to the alert. Quit writes the
// error text and the procedure trace to line output, writes error.log and
// ends the program with exit code 1.
#pragma once

#include <concepts>

#include "console/console_runtime.h"
#include "core/errors.h"
#include "runtime/lineout.h"
#include "runtime/trace.h"

class StandardErrorHandler : public ErrorHandler {
 public:
  // On the screen and files of `rt`, quitting through `out` with `trace`.
  StandardErrorHandler(ConsoleRuntime& rt, LineOutput& out, const ProcTrace& trace)
      : rt_(rt), out_(out), trace_(trace) {}
  // On a whole runtime (Runtime, runtime/runtime.h).
  template <typename R>
    requires std::derived_from<R, ConsoleRuntime>
  explicit StandardErrorHandler(R& rt) : StandardErrorHandler(rt, rt.out, rt.trace) {}

  ErrorAction handle(const ErrorReport& report) override;

 protected:
  // Shows a non-quiet report and answers the user's choice (or quits). This
  // plain form writes to standard error and reads a line from standard
  // input; the console replaces it with the framed alert.
  virtual ErrorAction alert(const ErrorReport& report);
  [[noreturn]] void quit(const ErrorReport& report);

  ConsoleRuntime& rt_;
  LineOutput& out_;
  const ProcTrace& trace_;
};

// Writes error.log in the current directory (date and time, settings, open
// work areas, procedure trace, a picture of the screen). Best effort.
void writeErrorLog(ConsoleRuntime& rt, const ProcTrace& trace, const ErrorReport& report);

// What Quit leaves behind: the error text and the trace to line output,
// error.log.
void tellQuit(ConsoleRuntime& rt, LineOutput& out, const ProcTrace& trace, const ErrorReport& report);

// The Quit path shared by every handler: tellQuit(), then ProgramEnd{1}.
[[noreturn]] void quitFromError(ConsoleRuntime& rt, LineOutput& out, const ProcTrace& trace,
                                const ErrorReport& report);
