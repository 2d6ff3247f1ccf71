// Runtime: the platform services every procedure receives as its first
// parameter. No globals: each test builds its own, isolated runtime.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "console/keyboard.h"
#include "runtime/lineout.h"
#include "core/memvars.h"
#include "runtime/proc.h"
#include "runtime/procs.h"
#include "console/screen.h"
#include "core/settings.h"
#include "os/terminal.h"
#include "core/value.h"

// What the platform needs of the table engine without depending on it: the
// field part of the plain-name rule, closing everything at program end, and a
// description of the open work areas for error.log. storage/ installs it.
class WorkAreaService {
 public:
  virtual ~WorkAreaService() = default;
  // True and the value when the current work area's table has a field of
  // that name (case-insensitive).
  virtual bool readField(Runtime& rt, std::string_view name, Value& out) = 0;
  virtual void closeAll(Runtime& rt) = 0;
  virtual std::string describe() const = 0;
};

class Runtime {
 public:
  // A runtime on the given terminal; headless (25 x 80) when none is given.
  explicit Runtime(std::unique_ptr<Terminal> terminal = nullptr);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Settings settings;
  MemVars memvars;
  ProcRegistry procs;
  ProcTrace trace;
  Files files{settings};
  LineOutput out;
  Screen screen;
  Keyboard keys;
  std::unique_ptr<WorkAreaService> areas;
  std::unique_ptr<ErrorHandler> errorHandler;
  bool netErr = false;  // the network-error flag (NETERR)

  Terminal& terminal() { return *terminal_; }

  // Hands a report to the error service. Fills the description from the
  // generic code when empty. Answers Retry or Default; may throw ProgramEnd.
  ErrorAction raise(ErrorReport report);

  // Reads a plain name: field of the current work area, else memory variable,
  // else BASE/1003 "Variable does not exist" with retry (looks again); after
  // Default answers nil.
  Value var(std::string_view name);

  // User break: Alt+C or the break key while procedures run ends the program
  // with "Cancelled at:" lines. Cheap; called at every line output and record
  // step.
  void checkBreak();

  // Ends the program with an exit code (__QUIT).
  [[noreturn]] void quit(int code = 0);

 private:
  std::unique_ptr<Terminal> terminal_;
};
