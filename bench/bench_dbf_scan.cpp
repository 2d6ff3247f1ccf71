// Table scan speed: a 1,000,000-record table read one C field per record
// through skip, and rewritten one C field per record, against `cat` of the
// same file; and the job's index built over it through the driver. Reports
// records per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"
#include "runtime/runtime.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"

namespace {

constexpr long kRecords = 1000000;

// MAG C(2), INDEKS C(10), NEW_INDEKS C(10), SWW C(1), QTY N(10,2): 34-byte
// records, like the mapping table, about 34 MB.
struct BigTable {
  std::string dir;
  std::string path;

  BigTable() {
    dir = (std::filesystem::temp_directory_path() / ("mapkod-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    path = dir + "/big.dbf";
    Runtime rt;
    DbfArea t(rt);
    auto add = [&](const char* n, char type, uint32_t len, uint32_t dec = 0) {
      FieldInfo f;
      f.name = n;
      f.type = f.raw = type;
      f.length = len;
      f.decimals = dec;
      t.addField(f);
    };
    add("MAG", 'C', 2);
    add("INDEKS", 'C', 10);
    add("NEW_INDEKS", 'C', 10);
    add("SWW", 'C', 1);
    add("QTY", 'N', 10, 2);
    OpenInfo info;
    info.file = path;
    t.create(info);
    t.close();
    // The records are written in one go; the engine counts them from the
    // file size, and its next header write corrects the count.
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.pop_back();  // end-of-file byte
    bytes.reserve(bytes.size() + size_t(kRecords) * 34 + 1);
    char rec[40];
    for (long i = 1; i <= kRecords; ++i) {
      std::snprintf(rec, sizeof rec, " %02ld%-10ld%-10ld %10.2f", i % 7, i, kRecords - i, double(i % 1000) / 4);
      bytes.append(rec, 34);
    }
    bytes.push_back('\x1A');
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  }
  ~BigTable() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

BigTable& table() {
  static BigTable t;
  return t;
}

void scan(benchmark::State& state, bool deletedFilter) {
  Runtime rt;
  installStorage(rt);
  rt.settings.set(SET_DELETED, Value(deletedFilter));
  DBUSEAREA(rt, false, "", table().path);
  WorkArea* t = workAreas(rt).cur();
  int field = t->fieldPos("INDEKS");
  long n = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    Value v;
    for (t->goTop(); !t->eof(); t->skip(1)) {
      t->getValue(field, v);
      bytes += v.str().size();
      ++n;
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(n);
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  DBCLOSEALL(rt);
}

void BM_ScanSkip(benchmark::State& state) { scan(state, false); }
void BM_ScanSkipDeletedFilter(benchmark::State& state) { scan(state, true); }

void BM_RewriteField(benchmark::State& state) {
  Runtime rt;
  installStorage(rt);
  rt.settings.set(SET_DELETED, Value(true));
  rt.settings.set(SET_HARDCOMMIT, Value(false));
  DBUSEAREA(rt, false, "", table().path);
  WorkArea* t = workAreas(rt).cur();
  int field = t->fieldPos("SWW");
  long n = 0;
  bool flip = false;
  for (auto _ : state) {
    Value mark(flip ? "*" : " ");
    for (t->goTop(); !t->eof(); t->skip(1)) {
      t->putValue(field, mark);
      ++n;
    }
    t->flush();
    flip = !flip;
  }
  state.SetItemsProcessed(n);
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  DBCLOSEALL(rt);
}

// The job's duplicate-code index built through the driver: the key text
// compiled and evaluated once per record.
void BM_CreateIndexThroughDriver(benchmark::State& state) {
  Runtime rt;
  installStorage(rt);
  DBUSEAREA(rt, false, "", table().path);
  std::string ntx = table().dir + "/big_";
  for (auto _ : state) DBCREATEINDEX(rt, ntx, "new_indeks+STR(RECNO(),4)");
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  DBCLOSEALL(rt);
}

// The floor: `cat` of the same file to /dev/null, as records per second.
void BM_CatFile(benchmark::State& state) {
  std::string cmd = "cat '" + table().path + "' > /dev/null";
  long n = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cat failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    n += kRecords;
  }
  state.SetItemsProcessed(n);
  state.counters["records/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CatFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSkip)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSkipDeletedFilter)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteField)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateIndexThroughDriver)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
