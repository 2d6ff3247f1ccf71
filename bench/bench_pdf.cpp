// The PDF writer on a report of 100,000 lines (1,667 pages): the time of one
// whole conversion, report file to finished PDF, in a temporary directory.
// Lines are shaped like the duplicate-code report's, with Polish letters in
// every tenth line so the accent overlays are part of the work.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/pdf_zenta.h"
#include "runtime/runtime.h"

namespace {

constexpr int kLines = 100000;

std::string reportText() {
  std::string s;
  s.reserve(size_t(kLines) * 80);
  for (int i = 1; i <= kLines; ++i) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "%6d %-20s %-20s %s", i, "INDEKS-STARY-0001",
                          "INDEKS-NOWY-0001", i % 10 ? "(kopia)" : "\xA4\x86\xA9\x88\xE4\xA2\x98\xAB\xBE");
    if (i > 1) s += "\r\n";
    s.append(line, size_t(n));
  }
  s += "\r\n\f\r\n";
  return s;
}

void BM_PdfOf100000Lines(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path old = fs::current_path();
  char tmpl[] = "/tmp/mapkod-bench-pdf-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  fs::current_path(tmpl);
  {
    std::string text = reportText();
    FILE* f = std::fopen("zdublowa.prn", "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  int64_t pdfBytes = 0;
  for (auto _ : state) {
    Runtime rt;
    rt.memvars.declarePublic("PLIK", Value("zdublowa.prn"));
    std::string path = PDF_ZENTA(rt);
    benchmark::DoNotOptimize(path);
    state.PauseTiming();
    pdfBytes = int64_t(fs::file_size("PDF/lowa.PDF"));
    state.ResumeTiming();
  }
  state.counters["pdf_MiB"] = double(pdfBytes) / (1024.0 * 1024.0);
  state.counters["lines_per_s"] =
      benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
  fs::current_path(old);
  fs::remove_all(tmpl);
}
BENCHMARK(BM_PdfOf100000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
