/*
 * Ties the screen and the keyboard to one terminal owned by the runtime, and unties both before
 * that terminal is destroyed.
 */
#include "console/console_runtime.h"

#include "console/headless_terminal.h"

ConsoleRuntime::ConsoleRuntime(std::unique_ptr<os::Terminal> terminal, os::FileSystem& fs, os::Clock& clock,
                               os::Entropy& entropy)
    : CoreRuntime(fs, clock, entropy), terminal_(std::move(terminal)) {
  // The fallback must be in place before the next line asks the terminal for its size.
  if (!terminal_) terminal_ = std::make_unique<HeadlessTerminal>();
  screen.resize(terminal_->rows(), terminal_->cols());
  screen.attach(terminal_.get());
  keys.attach(terminal_.get());
}

ConsoleRuntime::~ConsoleRuntime() {
  screen.attach(nullptr);
  keys.attach(nullptr);
}

void ConsoleRuntime::cancel() { throw ProgramEnd{1}; }
