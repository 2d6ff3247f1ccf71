/*
 * Joins files, memory variables, work areas and the error service into one runtime and settles
 * what follows a failure. A failure goes through raise(), which asks the installed handler or,
 * while a WithheldReports is alive, only logs it. Waiting locks call back here between tries, so
 * that a user break can end the program or give up the wait.
 */
#include "core/core_runtime.h"

#include "core/text.h"
#include "os/sleep.h"
#include "os/standard_streams.h"

CoreRuntime::CoreRuntime(os::FileSystem& fs, os::Clock& clock, os::Entropy& entropy)
    : clock(clock), entropy(entropy), files(settings, fs) {
  files.setLockWaiter([this](int ms) {
    os::sleepMs(ms);
    return lockWaitGoesOn();
  });
}

// checkBreak() may end the program by throwing, and the throw then passes out through Files::lock.
// Returning false makes that lock return its violation code instead.
bool CoreRuntime::lockWaitGoesOn() {
  if (!breakAsked()) return true;
  if (withheld_ == 0) checkBreak();
  return false;
}

CoreRuntime::~CoreRuntime() = default;

ErrorAction CoreRuntime::raise(ErrorReport report) {
  if (report.description.empty()) report.description = genericDescription(report.gencode);
  if (withheld_ > 0) {
    logUnraised(report);
    ++defaults_;
    return ErrorAction::Default;
  }
  ErrorAction a = errorHandler ? errorHandler->handle(report) : ErrorAction::Default;
  // A handler may only choose what the report allows.
  if (a == ErrorAction::Retry && !report.canRetry) a = ErrorAction::Default;
  if (a == ErrorAction::Default) ++defaults_;
  return a;
}

Value CoreRuntime::var(std::string_view name) {
  for (;;) {
    Value v;
    if (areas && areas->readField(*this, name, v)) return v;
    if (Value* m = memvars.find(name)) return *m;
    // Retry starts the loop over with both lookups, so a variable that has come into being
    // meanwhile is found.
    if (raise({.subsystem = "BASE", .gencode = EG_NOVAR, .subcode = 1003, .operation = UPPER(ALLTRIM(name)),
               .canRetry = true}) != ErrorAction::Retry)
      return Value();
  }
}

void CoreRuntime::logUnraised(const ErrorReport& given) noexcept {
  try {
    ErrorReport report = given;
    if (report.description.empty()) report.description = genericDescription(report.gencode);
    std::string text = "Not reported (the program was ending): " + report.text();
    if (!report.dosLine().empty()) text += " " + report.dosLine();
    noteInErrorLog(text);
  } catch (...) {
    // Nothing is left to tell it with.
  }
}

void CoreRuntime::noteInErrorLog(std::string_view text) noexcept {
  try {
    std::string line = logStamp(clock.now()) + "  " + std::string(text) + "\r\n";
    // Appended: error.log may already hold the report that ended the program.
    Opened log = files.open("error.log", FO_READWRITE | FO_EXCLUSIVE);
    if (log.code == os::OS_NOT_FOUND) log = files.create("error.log");
    bool logged = false;
    if (const int h = log.handle; log) {
      logged = files.seek(h, 0, FS_END) >= 0 && files.write(h, line.data(), int64_t(line.size())) == int64_t(line.size());
      // close() stands first in the && so that the handle is released even after a failed write.
      logged = files.close(h) && logged;
    }
    if (!logged) {
      line.resize(line.size() - 2);
      os::writeStandardError("mapkod: " + line + "\n");
    }
  } catch (...) {
    // Nothing is left to tell it with.
  }
}

void CoreRuntime::endWithError(const ErrorReport& report) {
  {
    // A failure inside tellEnd() is only logged while this is held, so raise() cannot start a
    // second ending from there.
    WithheldReports withheld(*this);
    tellEnd(report);
  }
  throw ProgramEnd{1};
}
