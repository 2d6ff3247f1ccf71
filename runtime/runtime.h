// Runtime: everything a procedure receives as its first parameter. It is the
// console runtime (console/console_runtime.h, itself the core runtime) plus
// procedures by name, the procedure trace and line output, and it installs
// the standard error report. The program builds one on the real terminal
// (app/main.cpp); every test builds its own, isolated one.
#pragma once

#include <memory>

#include "console/console_runtime.h"
#include "os/file_system.h"
#include "os/terminal.h"
#include "runtime/lineout.h"
#include "runtime/procs.h"
#include "runtime/trace.h"

class Runtime : public ConsoleRuntime {
 public:
  // A runtime on the given terminal; headless (25 x 80) when none is given.
  explicit Runtime(std::unique_ptr<os::Terminal> terminal = nullptr, os::FileSystem& fs = os::defaultFileSystem(),
                   os::Clock& clock = os::systemClock(), os::Entropy& entropy = os::systemEntropy());
  ~Runtime() override;

  ProcRegistry procs{*this};
  ProcTrace trace;
  LineOutput out;

  // User break: Alt+C or the break key while procedures run ends the program
  // with "Cancelled at:" lines (setting 12 on). Cheap; called at every line
  // output and record step.
  void checkBreak() override;
  bool breakAsked() override;
  [[noreturn]] void cancel() override;
  // Ends the program with an exit code (__QUIT).
  [[noreturn]] void quit(int code = 0);

 protected:
  // As Quit of the standard error report: the error text and the trace to
  // line output, error.log.
  void tellEnd(const ErrorReport& report) override;
};

// The Quit path of the standard error report on a whole runtime.
[[noreturn]] void quitFromError(Runtime& rt, const ErrorReport& report);
