// mapkod-headless [DIR]
//
// The whole job as the program runs it (MAIN: report, viewer, confirmation,
// replacement pass), on the headless terminal: the keys Esc (leave the
// viewer) and T (answer "Podmienic ?") are typed as the program waits (Enter
// before them when a journal says an earlier pass is to be undone), and
// the one-second pauses of held-back rows take no time. For the benchmark
// and the oracle test, which compare its tables with the reference floor's.
//
// Any error report is written to standard error and ends the run with exit
// code 3, so that a run that went wrong never passes for a result.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

#include "job/mapkod_main.h"
#include "console/headless_terminal.h"
#include "runtime/runtime.h"

namespace {

class FailingErrors : public ErrorHandler {
 public:
  ErrorAction handle(const ErrorReport& r) override {
    std::fprintf(stderr, "mapkod-headless: %s %s\n", r.text().c_str(), r.dosLine().c_str());
    throw ProgramEnd{3};
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: mapkod-headless [DIR]\n");
    return 2;
  }
  std::error_code ec;
  if (argc == 2) std::filesystem::current_path(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "mapkod-headless: %s: %s\n", argv[1], ec.message().c_str());
    return 2;
  }
  auto terminal = std::make_unique<HeadlessTerminal>();
  HeadlessTerminal& keys = *terminal;
  Runtime rt(std::move(terminal));
  rt.errorHandler = std::make_unique<FailingErrors>();
  registerJob(rt);
  // An earlier run that was cut off mid-pass left its journal: the window
  // that says the pass was undone waits for a key first.
  if (std::filesystem::exists("mapkod.jrn")) keys.pushKey(13);
  keys.pushKeyAfter(27, 10);
  keys.pushKeyAfter('t', 20);
  int code = 0;
  try {
    MAIN(rt);
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapkod-headless: %s\n", e.what());
    code = 2;
  }
  try {
    if (rt.areas) rt.areas->closeAll(rt);
  } catch (const ProgramEnd& end) {
    if (code == 0) code = end.code;
  }
  if (code == 0 && keys.pending() != 0) {
    std::fprintf(stderr, "mapkod-headless: the job ended before it read the keys Esc and T\n");
    code = 4;
  }
  return code;
}
