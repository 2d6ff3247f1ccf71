// CoreRuntime: the part of the runtime below the console: numbered settings,
// memory variables, files, the work areas, the error service, the
// network-error flag and the user-break check. It has no screen and no
// keyboard, so the table engine (storage/), which takes a CoreRuntime&,
// cannot draw.
//
// The runtime grows in layers, each a class deriving from the one below:
// CoreRuntime (core/), ConsoleRuntime adds the screen, keyboard and terminal
// (console/console_runtime.h), Runtime adds procedures by name, the
// procedure trace and line output (runtime/runtime.h). A function takes the
// narrowest one that has what it needs; callers hand it their Runtime. No
// globals: every test builds its own.
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "core/memvars.h"
#include "core/settings.h"
#include "core/value.h"
#include "os/clock.h"
#include "os/file_system.h"

class CoreRuntime;

// What the runtime needs of the table engine without depending on it: the
// field part of the plain-name rule, closing everything at program end, and a
// description of the open work areas for error.log. storage/ installs it.
class WorkAreaService {
 public:
  virtual ~WorkAreaService() = default;
  // True and the value when the current work area's table has a field of
  // that name (case-insensitive).
  virtual bool readField(CoreRuntime& rt, std::string_view name, Value& out) = 0;
  virtual void closeAll(CoreRuntime& rt) = 0;
  virtual std::string describe() const = 0;
};

class CoreRuntime {
 public:
  // Files go through `fs`, dates come from `clock`, nonces from `entropy`
  // (tests may hand in their own).
  explicit CoreRuntime(os::FileSystem& fs = os::defaultFileSystem(), os::Clock& clock = os::systemClock(),
                       os::Entropy& entropy = os::systemEntropy());
  virtual ~CoreRuntime();
  CoreRuntime(const CoreRuntime&) = delete;
  CoreRuntime& operator=(const CoreRuntime&) = delete;

  os::Clock& clock;
  os::Entropy& entropy;
  Settings settings;
  MemVars memvars;
  Files files;
  std::unique_ptr<WorkAreaService> areas;
  // The error service; without one every report is answered Default.
  std::unique_ptr<ErrorHandler> errorHandler;
  bool netErr = false;  // the network-error flag (NETERR)

  // Hands a report to the error service. Fills the description from the
  // generic code when empty. Answers Retry or Default; may throw ProgramEnd.
  // While reports are withheld (WithheldReports below) the report is only
  // logged and Default answered.
  ErrorAction raise(ErrorReport report);

  // How many reports raise() has answered Default so far: quiet ones (an
  // open refused as held) and withheld ones too. A step whose result is
  // whole only when nothing failed on its way compares it before and after.
  long defaultsAnswered() const { return defaults_; }

  // Appends a report that nobody could be asked about to error.log in the
  // current directory (standard error when that fails too). Never throws.
  void logUnraised(const ErrorReport& report) noexcept;
  // Appends one line, after the date and time, to error.log in the current
  // directory (standard error when that fails too): a remark for whoever
  // looks into a fault later, which no one is asked about. Never throws.
  void noteInErrorLog(std::string_view text) noexcept;

  // Reads a plain name: field of the current work area, else memory variable,
  // else BASE/1003 "Variable does not exist" with retry (looks again); after
  // Default answers nil.
  Value var(std::string_view name);

  // User break: ends the program when the user asked for a break (Alt+C or
  // the break key while procedures run). Cheap; called at every line output
  // and record step. Without a keyboard there is nothing to ask.
  virtual void checkBreak() {}
  // Whether checkBreak() would end the program now (a break was asked for,
  // or the process was told to end), without ending it.
  virtual bool breakAsked() { return false; }

  // Ends the program after a failure that no one can answer (an
  // unrecoverable error of the table engine) as Quit in the standard error
  // report does: tellEnd(), then ProgramEnd{1}.
  [[noreturn]] void endWithError(const ErrorReport& report);

 protected:
  // What Quit leaves behind before the end; nothing here, without line
  // output or screen. The runtime writes the error lines and error.log.
  virtual void tellEnd(const ErrorReport& report) { (void)report; }

 private:
  friend class WithheldReports;
  // The files' lock waiter: between two tries of a waiting lock a break
  // ends the program, as at every record step; while reports are withheld
  // (the program is already ending, and throwing could cut its closing
  // short) it only gives the wait up, and the lock is refused.
  bool lockWaitGoesOn();

  int withheld_ = 0;
  long defaults_ = 0;
};

// For the life of the object, reports raised on the runtime are logged
// (logUnraised) and answered Default instead of reaching the error service.
// Destructors that may still write (a lock that flushes, a table closed by
// its destructor) hold one: the service may end the program by throwing,
// and a throw out of a destructor aborts it.
class WithheldReports {
 public:
  explicit WithheldReports(CoreRuntime& rt) : rt_(rt) { ++rt_.withheld_; }
  ~WithheldReports() {
    assert(rt_.withheld_ > 0);
    --rt_.withheld_;
  }
  WithheldReports(const WithheldReports&) = delete;
  WithheldReports& operator=(const WithheldReports&) = delete;

 private:
  CoreRuntime& rt_;
};
