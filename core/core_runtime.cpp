#include "core/core_runtime.h"

#include "core/text.h"

CoreRuntime::CoreRuntime(os::FileSystem& fs) : files(settings, fs) {}

CoreRuntime::~CoreRuntime() = default;

ErrorAction CoreRuntime::raise(ErrorReport report) {
  if (report.description.empty()) report.description = genericDescription(report.gencode);
  ErrorAction a = errorHandler ? errorHandler->handle(report) : ErrorAction::Default;
  // A handler may only choose what the report allows.
  if (a == ErrorAction::Retry && !report.canRetry) a = ErrorAction::Default;
  return a;
}

Value CoreRuntime::var(std::string_view name) {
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

void CoreRuntime::endWithError(const ErrorReport& report) {
  tellEnd(report);
  throw ProgramEnd{1};
}
