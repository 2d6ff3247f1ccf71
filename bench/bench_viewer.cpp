// The viewer on a 1 GiB report: opening it (first window drawn) and jumping
// to its end with Ctrl+PgDn must each stay under 50 ms, and the process's
// peak memory under 16 MiB, since the viewer never loads the file.
//
// The file is made in the temporary directory, sparse in the middle but with
// real CR LF lines over its first and last megabyte, and removed at the end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "console/keyboard.h"
#include "runtime/runtime.h"
#include "viewer/readtext.h"

namespace {

constexpr int64_t kFileSize = int64_t(1) << 30;
constexpr int64_t kLinesPart = int64_t(1) << 20;

std::string& bigFile() {
  static std::string path;
  return path;
}

// Lines shaped like the duplicate-code report's, CR LF after each.
std::string reportLines(int64_t bytes, int64_t& lineNo) {
  std::string s;
  s.reserve(size_t(bytes) + 128);
  while (int64_t(s.size()) < bytes) {
    char line[96];
    int n = std::snprintf(line, sizeof line, "%3d %-20lld %-20s %-20s\r\n", 1, (long long)lineNo,
                          "INDEKS-STARY", "INDEKS-NOWY");
    s.append(line, size_t(n));
    ++lineNo;
  }
  s.resize(size_t(bytes));
  // The part must end on a line break, so the file does too.
  s[s.size() - 2] = '\r';
  s[s.size() - 1] = '\n';
  return s;
}

bool makeBigFile() {
  char tmpl[] = "/tmp/mapkod-bench-viewer-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return false;
  bigFile() = tmpl;
  int64_t lineNo = 1;
  std::string head = reportLines(kLinesPart, lineNo);
  std::string tail = reportLines(kLinesPart, lineNo);
  bool ok = pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size()) &&
            pwrite(fd, tail.data(), tail.size(), kFileSize - kLinesPart) == ssize_t(tail.size());
  close(fd);
  return ok;
}

double peakMiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_maxrss) / 1024.0;
}

// Opening: the file opened, its size taken, the status line and the first
// window drawn.
void BM_ViewerOpen(benchmark::State& state) {
  Runtime rt;
  for (auto _ : state) {
    TextViewer v(rt, bigFile());
    if (!v.open()) {
      state.SkipWithError("cannot open the report file");
      return;
    }
    drawStatusLine(rt, v.plikTekstowy);
    v.setReadPos(0);
    FILL_ARRAY(v);
    benchmark::DoNotOptimize(DISP_ARRAY(v));
  }
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond);

// Ctrl+PgDn from the top: the last 24 lines found backwards from the end,
// read and drawn.
void BM_ViewerJumpToEnd(benchmark::State& state) {
  Runtime rt;
  TextViewer v(rt, bigFile());
  if (!v.open()) {
    state.SkipWithError("cannot open the report file");
    return;
  }
  v.setReadPos(0);
  FILL_ARRAY(v);
  DISP_ARRAY(v);
  for (auto _ : state) {
    v.applyKey(K_CTRL_PGDN);
    v.lTex11 = -1;  // every jump is drawn, as the first one is
    benchmark::DoNotOptimize(DISP_ARRAY(v));
  }
  if (v.tex1[0] <= kFileSize - kLinesPart) state.SkipWithError("did not reach the end");
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ViewerJumpToEnd)->Unit(benchmark::kMillisecond);

// The whole user path through READTEXT: open, Ctrl+PgDn, Esc, screen
// restored, file closed.
void BM_ReadTextOpenJumpClose(benchmark::State& state) {
  Runtime rt;
  auto& term = static_cast<HeadlessTerminal&>(rt.terminal());
  for (auto _ : state) {
    term.pushKeyAfter(K_CTRL_PGDN, 10);
    term.pushKeyAfter(K_ESC, 20);
    benchmark::DoNotOptimize(READTEXT(rt, bigFile()));
  }
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ReadTextOpenJumpClose)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!makeBigFile()) {
    std::fprintf(stderr, "cannot create the 1 GiB report file in /tmp\n");
    if (!bigFile().empty()) std::remove(bigFile().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(bigFile().c_str());
  std::fprintf(stderr, "peak memory of the run: %.1f MiB\n", peakMiB());
  return 0;
}
