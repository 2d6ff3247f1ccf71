// The whole job on large tables, screen headless and without the viewer's
// wait: a mapping table of 100,000 rows (no duplicates), AS.DBF of 100,000
// rows and DOW.DBF of 1,000,000 rows (MAPKOD_BENCH_MAPPING, MAPKOD_BENCH_AS,
// MAPKOD_BENCH_DOW change the sizes).
//
//   BM_CopyTables   copying the three tables (the yardstick, as `cp` does it)
//   BM_Report       the duplicate-code report with its index build, captured
//                   into the report file
//   BM_Replace      the replacement pass: the index on warehouse + old code,
//                   then AS.DBF and DOW.DBF (target: under 3 s)
//   BM_ReplaceDow   the pass over DOW.DBF alone
//
// Each reports its time as a ratio to BM_CopyTables ("x_cp"). The source
// tables are generated once into the temporary directory and kept there for
// later runs; every iteration works on fresh copies.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "job/mapkod_main.h"
#include "job/zdublowane.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "storage/commands.h"
#include "tools/sample_data.h"

namespace fs = std::filesystem;

namespace {

long envSize(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

const char* const kTables[] = {"MAPKOD.DBF", "AS.DBF", "DOW.DBF"};

struct Data {
  fs::path source, work;
  double copySeconds = 0;
};

Data& data() {
  static Data d;
  return d;
}

bool prepare() {
  LargeSample sizes;
  sizes.mapping = envSize("MAPKOD_BENCH_MAPPING", 100000);
  sizes.as = envSize("MAPKOD_BENCH_AS", 100000);
  sizes.dow = envSize("MAPKOD_BENCH_DOW", 1000000);
  fs::path tmp = fs::temp_directory_path();
  Data& d = data();
  d.source = tmp / ("mapkod-bench-job-" + std::to_string(sizes.mapping) + "-" + std::to_string(sizes.as) + "-" +
                    std::to_string(sizes.dow));
  d.work = tmp / ("mapkod-bench-job-work-" + std::to_string(::getpid()));
  fs::create_directories(d.work);
  if (fs::exists(d.source / "DOW.DBF")) return true;
  fs::create_directories(d.source);
  Runtime rt;
  installStorage(rt);
  return writeLargeSample(rt, d.source.string(), sizes);
}

void copyTables() {
  for (const char* t : kTables)
    fs::copy_file(data().source / t, data().work / t, fs::copy_options::overwrite_existing);
}

// A runtime as MAIN leaves it before the report, in the work directory.
struct JobRuntime {
  JobRuntime() {
    fs::current_path(data().work);
    registerJob(rt);
    SET(rt, SET_FILECASE, "LOWER");
    SET(rt, SET_DIRCASE, "LOWER");
    SET(rt, SET_TRIMFILENAME, true);
    SET(rt, SET_DELETED, "ON");
  }
  ~JobRuntime() { DBCLOSEALL(rt); }
  Runtime rt;
};

void capturedReport(Runtime& rt) {
  SET(rt, SET_PRINTFILE, "zdublowa.prn", false);
  SET(rt, SET_CONSOLE, false);
  SET(rt, SET_PRINTER, true);
  ZDUBLOWANE(rt);
  SET(rt, SET_CONSOLE, true);
  SET(rt, SET_PRINTER, false);
  SET(rt, SET_PRINTFILE, "");
}

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void ratio(benchmark::State& state, double total) {
  double per = total / double(state.iterations());
  if (data().copySeconds > 0) state.counters["x_cp"] = per / data().copySeconds;
}

void BM_CopyTables(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    copyTables();
    double s = seconds(t0);
    state.SetIterationTime(s);
    total += s;
  }
  data().copySeconds = total / double(state.iterations());
}

void BM_Report(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    copyTables();
    JobRuntime job;
    auto t0 = std::chrono::steady_clock::now();
    capturedReport(job.rt);
    DBCLOSEALL(job.rt);
    double s = seconds(t0);
    state.SetIterationTime(s);
    total += s;
  }
  ratio(state, total);
}

void BM_Replace(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    copyTables();
    JobRuntime job;
    capturedReport(job.rt);
    auto t0 = std::chrono::steady_clock::now();
    openMappingByOldCode(job.rt);
    replaceIn(job.rt, "as");
    replaceIn(job.rt, "dow");
    DBCLOSEALL(job.rt);
    double s = seconds(t0);
    state.SetIterationTime(s);
    total += s;
  }
  ratio(state, total);
}

void BM_ReplaceDow(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    copyTables();
    JobRuntime job;
    openMappingByOldCode(job.rt);
    auto t0 = std::chrono::steady_clock::now();
    replaceIn(job.rt, "dow");
    double s = seconds(t0);
    DBCLOSEALL(job.rt);
    state.SetIterationTime(s);
    total += s;
  }
  ratio(state, total);
}

BENCHMARK(BM_CopyTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Report)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Replace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReplaceDow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!prepare()) {
    std::fprintf(stderr, "bench_job: could not generate the tables\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(data().work, ec);
  return 0;
}
