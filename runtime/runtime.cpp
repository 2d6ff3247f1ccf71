#include "runtime/runtime.h"

#include "console/headless_terminal.h"
#include "core/text.h"
#include "runtime/userbreak.h"

Runtime::Runtime(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {
  if (!terminal_) terminal_ = std::make_unique<HeadlessTerminal>();
  screen.resize(terminal_->rows(), terminal_->cols());
  screen.attach(terminal_.get());
  keys.attach(terminal_.get());
  errorHandler = std::make_unique<StandardErrorHandler>();
  memvars.declarePublic("GETLIST", Value(Array{}));
}

Runtime::~Runtime() {
  out.closePrinter();
  screen.attach(nullptr);
  keys.attach(nullptr);
}

ErrorAction Runtime::raise(ErrorReport report) {
  if (report.description.empty()) report.description = genericDescription(report.gencode);
  ErrorAction a = errorHandler ? errorHandler->handle(*this, report) : ErrorAction::Default;
  // A handler may only choose what the report allows.
  if (a == ErrorAction::Retry && !report.canRetry) a = ErrorAction::Default;
  return a;
}

Value Runtime::var(std::string_view name) {
  for (;;) {
    Value v;
    if (areas && areas->readField(*this, name, v)) return v;
    if (Value* m = memvars.find(name)) return *m;
    ErrorReport r;
    r.subsystem = "BASE";
    r.gencode = EG_NOVAR;
    r.subcode = 1003;
    r.operation = UPPER(ALLTRIM(name));
    r.canRetry = true;
    if (raise(r) != ErrorAction::Retry) return Value();
  }
}

void Runtime::checkBreak() { checkUserBreak(*this); }

void Runtime::quit(int code) { throw ProgramEnd{code}; }
