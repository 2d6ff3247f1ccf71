// mapkod-headless [--batch KIB] [--budget KIB] [DIR]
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
//
// --batch sets the changed bytes a table gathers before it writes them (and
// syncs the journal first), --budget the memory of a table's record blocks;
// the tests of interrupted passes make the batch small, so that a small
// table goes out in many batches, and the benchmark tries sizes.
//
// SIGUSR1 stands for the user pressing Alt+C: the program's next poll of the
// user break finds it, as it would find the key (the interrupted-pass tests
// cancel the job this way at chosen moments).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>

#include "job/mapkod_main.h"
#include "console/headless_terminal.h"
#include "runtime/runtime.h"
#include "storage/areas.h"

namespace {

volatile std::sig_atomic_t altCPressed = 0;

void pressAltC(int) { altCPressed = 1; }

class SignalledTerminal : public HeadlessTerminal {
 public:
  bool takeBreak(bool altC) override {
    if (altC && altCPressed) {
      altCPressed = 0;
      return true;
    }
    return HeadlessTerminal::takeBreak(altC);
  }
};

class FailingErrors : public ErrorHandler {
 public:
  ErrorAction handle(const ErrorReport& r) override {
    std::fprintf(stderr, "mapkod-headless: %s %s\n", r.text().c_str(), r.dosLine().c_str());
    throw ProgramEnd{3};
  }
};

}  // namespace

int main(int argc, char** argv) {
  size_t batchKib = 0, budgetKib = 0;
  int arg = 1;
  bool bad = false;
  while (arg + 1 < argc && argv[arg][0] == '-') {
    std::string_view option = argv[arg];
    size_t kib = size_t(std::strtoul(argv[arg + 1], nullptr, 10));
    if (option == "--batch") batchKib = kib;
    else if (option == "--budget") budgetKib = kib;
    bad = bad || kib == 0 || (option != "--batch" && option != "--budget");
    arg += 2;
  }
  if (bad || argc > arg + 1 || (argc == arg + 1 && argv[arg][0] == '-')) {
    std::fprintf(stderr, "usage: mapkod-headless [--batch KIB] [--budget KIB] [DIR]\n");
    return 2;
  }
  std::error_code ec;
  if (argc == arg + 1) std::filesystem::current_path(argv[arg], ec);
  if (ec) {
    std::fprintf(stderr, "mapkod-headless: %s: %s\n", argv[arg], ec.message().c_str());
    return 2;
  }
  std::signal(SIGUSR1, pressAltC);
  auto terminal = std::make_unique<SignalledTerminal>();
  HeadlessTerminal& keys = *terminal;
  Runtime rt(std::move(terminal));
  rt.errorHandler = std::make_unique<FailingErrors>();
  registerJob(rt);
  if (batchKib != 0) workAreas(rt).blockLimits.batch = batchKib * 1024;
  if (budgetKib != 0) workAreas(rt).blockLimits.budget = budgetKib * 1024;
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
