// Index engine: building "new_indeks+STR(RECNO(),4)" over 1,000,000 records
// and 1,000,000 partial-key seeks in it. Targets: build under 1.5 s with peak
// memory under 64 MiB (the sort stays within its run buffers and merges from
// disk); a seek under 2 microseconds on average.
//
// Keys are made on the fly from the record number, as the table driver
// would evaluate them, so that no test data inflates the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/text.h"
#include "runtime/runtime.h"
#include "storage/ntx_build.h"
#include "storage/ntx_index.h"

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr uint32_t kCodes = 700000;  // fewer codes than records: duplicates

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The NEW_INDEKS of code number n: ten characters, letters then digits.
void codeOf(uint64_t n, char* out) {
  uint64_t h = mix(n);
  out[0] = char('A' + h % 26);
  h /= 26;
  out[1] = char('A' + h % 26);
  h /= 26;
  for (int i = 2; i < 10; ++i) {
    out[i] = char('0' + h % 10);
    h /= 10;
  }
}

double peakMiB() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_maxrss) / 1024.0;
}

struct Scratch {
  std::filesystem::path dir;
  std::filesystem::path old;
  Scratch() {
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("bench_ntx_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~Scratch() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

std::unique_ptr<ntx::Index> buildIndex(Runtime& rt) {
  ntx::CreateOptions o;
  o.fileName = "mapkod_";
  o.keyText = "new_indeks+STR(RECNO(),4)";
  o.key = {'C', 14, 0};
  o.recordCount = kRecords;
  auto b = ntx::Builder::start(rt, o);
  if (!b) return nullptr;
  char key[14];
  for (uint32_t r = 1; r <= kRecords; ++r) {
    codeOf(mix(r) % kCodes, key);
    std::string num = STR(double(r), 4, 0);
    std::memcpy(key + 10, num.data(), 4);
    b->add(std::string_view(key, 14), r);
  }
  return b->finish();
}

void BM_BuildIndex(benchmark::State& state) {
  scratch();
  for (auto _ : state) {
    Runtime rt;
    auto idx = buildIndex(rt);
    if (!idx) state.SkipWithError("build failed");
  }
  state.counters["peak_MiB"] = peakMiB();
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument: the page-cache limit, 0 for the default (4096 pages); 32768
// holds the whole index and shows the cost of the seek itself.
void BM_PartialKeySeek(benchmark::State& state) {
  scratch();
  Runtime rt;
  std::unique_ptr<ntx::Index> idx;
  if (!std::filesystem::exists("mapkod_.ntx")) buildIndex(rt);
  idx = ntx::Index::open(rt, "mapkod_", {});
  if (!idx) {
    state.SkipWithError("open failed");
    return;
  }
  if (state.range(0) > 0) idx->pager().setCacheLimit(size_t(state.range(0)));
  uint64_t n = 0, found = 0;
  char code[10];
  for (auto _ : state) {
    codeOf(mix(n++ * 7 + 3) % kCodes, code);
    bool f = false;
    idx->seek(std::string_view(code, 10), false, f);
    found += f;
    benchmark::DoNotOptimize(idx->recno());
  }
  state.counters["found_share"] = double(found) / double(n);
  state.counters["cached_pages"] = double(idx->pager().cachedSlots());
  state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_PartialKeySeek)->Unit(benchmark::kMicrosecond)->Iterations(1000000)->Arg(0)->Arg(32768);

}  // namespace

BENCHMARK_MAIN();
