// The program's entry: answers --help, --version and unknown arguments before
// anything else, else builds the runtime on the terminal and runs the job
// (app/program.h: MAIN, and on every way out the tables closed, so nothing
// written is lost, and the terminal given back as it was).
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/program.h"
#include "job/mapkod_main.h"
#include "os/terminal.h"
#include "runtime/console_errors.h"
#include "runtime/runtime.h"

namespace {

int run() {
  // A terminal too small for the windows (or none at all) is refused before
  // any file is touched.
  std::string whyNot;
  std::unique_ptr<os::Terminal> terminal = os::openTerminal(whyNot);
  if (!terminal) {
    std::cerr << whyNot << '\n';
    return kExitEnded;
  }
  Runtime rt(std::move(terminal));
  rt.errorHandler = std::make_unique<ConsoleErrorHandler>(rt);
  registerJob(rt);
  std::string failure;
  const int code = runJob(rt, failure);
  if (!failure.empty()) std::cerr << "mapkod: " << failure << '\n';
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> code = answerArguments(argc, argv, stdout, stderr)) return *code;
  try {
    return run();
  } catch (const std::exception& e) {
    std::cerr << "mapkod: " << e.what() << '\n';
    return kExitFailed;
  }
}
