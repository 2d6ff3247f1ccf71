// User break. The break key's signal handler only sets a flag in the terminal;
// here the flag and Alt+C are turned into the end of the program.
#include "runtime/userbreak.h"

#include <string>

#include "console/console_runtime.h"
#include "runtime/trace.h"

namespace {

bool cancelOn(ConsoleRuntime& rt) {
  const Value& v = rt.settings.get(SET_CANCEL);
  return v.isNil() || v.log();
}

}  // namespace

bool pollUserBreak(ConsoleRuntime& rt) {
  Keyboard& keys = rt.keys;
  os::Terminal* term = keys.terminal();
  if (term && term->ending()) return keys.breakPending = true;
  bool on = cancelOn(rt);
  if (term && term->takeBreak(on)) keys.breakPending = true;
  if (!on) keys.breakPending = false;
  return keys.breakPending;
}

void cancelProgram(ConsoleRuntime& rt, const ProcTrace& trace) {
  rt.keys.breakPending = false;
  std::vector<TraceEntry> callers = trace.callers();
  std::string text;
  bool first = true;
  for (const TraceEntry& e : callers) {
    text += first ? "\r\nCancelled at: " : "\r\nCalled from: ";
    text += e.name + " (" + std::to_string(e.line) + ")";
    first = false;
  }
  if (first) text = "\r\nCancelled at: ";
  text += "\r\n";
  rt.screen.teletype(text);
  rt.screen.sync();
  throw ProgramEnd{1};
}
