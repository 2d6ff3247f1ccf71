/*
 * Wires the runtime together: the standard error handler gets this object's line output and trace,
 * and the break, cancel and quit calls pass on to the shared functions.
 */
#include "runtime/runtime.h"

#include "runtime/standard_errors.h"
#include "runtime/userbreak.h"

Runtime::Runtime(std::unique_ptr<os::Terminal> terminal, os::FileSystem& fs, os::Clock& clock, os::Entropy& entropy)
    : ConsoleRuntime(std::move(terminal), fs, clock, entropy) {
  errorHandler = std::make_unique<StandardErrorHandler>(*this, out, trace);
  memvars.declarePublic("GETLIST", Value(Array{}));
}

// Done in the destructor body, while the members and the console base that reporting needs still
// exist.
Runtime::~Runtime() { out.closePrinterWithheld(*this); }

void Runtime::checkBreak() {
  if (breakAsked()) cancel();
}

bool Runtime::breakAsked() { return pollUserBreak(*this); }

void Runtime::cancel() { cancelProgram(*this, trace); }

void Runtime::tellEnd(const ErrorReport& report) { tellQuit(*this, out, trace, report); }

// Thrown rather than exiting at once, so the Proc frames on the way out are closed.
void Runtime::quit(int code) { throw ProgramEnd{code}; }

void quitFromError(Runtime& rt, const ErrorReport& report) { quitFromError(rt, rt.out, rt.trace, report); }
