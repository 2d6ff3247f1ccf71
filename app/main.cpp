// The program's entry: answers --help, --version and unknown arguments before
// anything else, else builds the runtime on the terminal, runs MAIN, and on
// every way out closes the tables (so nothing written is lost) and gives the
// terminal back as it was.
#include <cstdio>
#include <exception>
#include <iostream>

#include "app/command_line.h"
#include "job/mapkod_main.h"
#include "os/terminal.h"
#include "runtime/console_errors.h"
#include "runtime/runtime.h"

namespace {

int run() {
  // A terminal too small for the windows (or none at all) is refused before
  // any file is touched.
  std::string whyNot;
  std::unique_ptr<Terminal> terminal = openTerminal(whyNot);
  if (!terminal) {
    std::cerr << whyNot << '\n';
    return kExitEnded;
  }
  Runtime rt(std::move(terminal));
  rt.errorHandler = std::make_unique<ConsoleErrorHandler>(rt);
  registerJob(rt);
  int code = 0;
  std::string failure;
  try {
    MAIN(rt);
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (const std::exception& e) {
    failure = e.what();
    code = kExitFailed;
  }
  // Whatever ended the run, what was written reaches the files and the
  // terminal is given back.
  // MAIN closes its tables itself; what is open here was left by an end
  // the user already chose (Quit, Alt+C), so a failure now goes to
  // error.log instead of asking again.
  try {
    WithheldReports withheld(rt);
    if (rt.areas) rt.areas->closeAll(rt);
  } catch (const ProgramEnd&) {
  } catch (const std::exception& e) {
    if (failure.empty()) failure = e.what();
  }
  rt.out.closePrinterWithheld(rt);
  rt.screen.sync();
  rt.terminal().restore();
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
