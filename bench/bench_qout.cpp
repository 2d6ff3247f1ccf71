// 1,000,000 QOUT lines through the screen, as the replacement pass writes
// them: once on the headless terminal (target under 1 s) and, when the
// benchmark runs on a real terminal, once through the terminal backend
// (target within twice the headless time). bench_qout_tmux.sh runs it in a
// tmux pane so that both numbers come out of one run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "os/terminal.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"

namespace {

constexpr int kLines = 1000000;

void writeLines(Runtime& rt) {
  Proc p(rt, "ZMIEN_INDEKS");
  char line[80];
  for (int i = 0; i < kLines; ++i) {
    p.at(i);
    std::snprintf(line, sizeof line, "%8d  %-20s -> %-20s", i, "STARY-INDEKS", "NOWY-INDEKS");
    rt.out.qout(rt, {Value(std::string(line))});
  }
}

void BM_QoutHeadless(benchmark::State& state) {
  for (auto _ : state) {
    Runtime rt;
    writeLines(rt);
    benchmark::DoNotOptimize(rt.screen.at(24, 0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_QoutHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QoutTerminal(benchmark::State& state) {
  for (auto _ : state) {
    std::string whyNot;
    auto term = os::openTerminal(whyNot);
    if (!term) {
      state.SkipWithError(whyNot.c_str());
      return;
    }
    Runtime rt(std::move(term));
    writeLines(rt);
    rt.screen.sync();
    rt.terminal().restore();  // the reporter writes to the same terminal
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    benchmark::RegisterBenchmark("BM_QoutTerminal", BM_QoutTerminal)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
