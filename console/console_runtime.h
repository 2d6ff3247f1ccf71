// ConsoleRuntime: the core runtime (core/core_runtime.h) plus the console:
// the screen, the keyboard and the terminal that mirrors them. The console
// operations (console/console.h), entry fields (console/gets.h) and the
// alert (console/alert.h) take it; Runtime (runtime/runtime.h) builds on it.
#pragma once

#include <memory>

#include "console/keyboard.h"
#include "console/screen.h"
#include "core/core_runtime.h"
#include "os/terminal.h"

class ConsoleRuntime : public CoreRuntime {
 public:
  // On the given terminal; headless (25 x 80) when none is given.
  explicit ConsoleRuntime(std::unique_ptr<os::Terminal> terminal = nullptr,
                          os::FileSystem& fs = os::defaultFileSystem(), os::Clock& clock = os::systemClock(),
                          os::Entropy& entropy = os::systemEntropy());
  ~ConsoleRuntime() override;

  Screen screen;
  Keyboard keys;

  os::Terminal& terminal() { return *terminal_; }

  // Ends the program on a user break (Alt+C or the break key) with the
  // "Cancelled at:" lines of the procedure trace; without a trace it only
  // throws ProgramEnd{1}.
  [[noreturn]] virtual void cancel();

 private:
  std::unique_ptr<os::Terminal> terminal_;
};
