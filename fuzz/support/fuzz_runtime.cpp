/*
 * Counts every error report before answering it, and wires up a runtime whose terminal and error
 * handler stay reachable through raw pointers.
 */
#include "fuzz/support/fuzz_runtime.h"

ErrorAction FuzzErrors::handle(const ErrorReport& r) {
  ++reports;
  if (r.canDefault) return ErrorAction::Default;
  throw ProgramEnd{1};
}

namespace {
std::unique_ptr<HeadlessTerminal> makeTerminal(HeadlessTerminal*& raw) {
  auto t = std::make_unique<HeadlessTerminal>();
  raw = t.get();
  return t;
}
}  // namespace

// The member order matters: fs and terminal are declared before rt, whose construction uses both.
FuzzRuntime::FuzzRuntime() : rt(makeTerminal(terminal), fs) {
  auto e = std::make_unique<FuzzErrors>();
  errors = e.get();
  rt.errorHandler = std::move(e);
}
