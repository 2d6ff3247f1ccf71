/*
 * Ties the terminal, screen, keyboard, variables and error handler of one running program
 * together. Failures go through raise, whose answer tells the caller whether to try again, while
 * checkBreak and quit end the program by throwing ProgramEnd.
 */
#include "platform/runtime.h"

#include "platform/text.h"

Runtime::Runtime(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {
  // Without a terminal a headless one steps in, so the code below can use terminal_ unchecked.
  if (!terminal_) terminal_ = std::make_unique<HeadlessTerminal>();
  screen.resize(terminal_->rows(), terminal_->cols());
  screen.attach(terminal_.get());
  keys.attach(terminal_.get());
  errorHandler = std::make_unique<StandardErrorHandler>();
  memvars.declarePublic("GETLIST", Value(Array{}));
}

Runtime::~Runtime() {
  out.closePrinter();
  // Screen and keys hold a plain pointer to the terminal, so it is taken from them before the
  // members are destroyed.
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
  // A field hides a variable of the same name. After Retry both are searched again, as the handler
  // may have created the name; any other answer gives Nil.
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

void Runtime::pollBreak() {
  // Looking at the terminal costs a system call; during a long pass once
  // every few tens of milliseconds is enough to feel immediate.
  int64_t now = terminal_->nowMs();
  if (now - lastPollMs_ < 30) return;
  lastPollMs_ = now;
  int k = terminal_->readKey(0);
  if (k == K_ALT_C) {
    keys.breakPending = true;
  } else if (k != 0) {
    // A key read while looking for Alt+C is put back for the program to read later.
    keys.push(k);
  }
}

void Runtime::checkBreak() {
  if (!settings.on(SET_CANCEL)) return;
  if (!keys.breakPending) pollBreak();
  if (!keys.breakPending) return;
  // Cleared before the throw, so one key press cancels once.
  keys.breakPending = false;
  auto callers = trace.callers();
  std::string text;
  for (size_t i = 0; i < callers.size(); ++i) {
    text += i == 0 ? "\r\nCancelled at: " : "\r\nCalled from: ";
    text += callers[i].name + " (" + std::to_string(callers[i].line) + ")";
  }
  if (callers.empty()) text = "\r\nCancelled at: MAIN (0)";
  screen.teletype(text);
  screen.flush();
  throw ProgramEnd{1};
}

void Runtime::quit(int code) { throw ProgramEnd{code}; }
