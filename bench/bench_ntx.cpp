// Index engine: building "new_indeks+STR(RECNO(),4)" over 1,000,000 records
// and 1,000,000 partial-key seeks in it. Targets: build under 1.5 s with peak
// memory under 64 MiB (the sort stays within its run buffers and merges from
// disk); a seek under 2 microseconds on average.
//
// Yardsticks for both, on the same keys: BM_SortAndWrite makes the keys the
// same way, sorts them in memory and writes the sorted entries with one
// write (the build should stay within 1.25 times it); BM_SortedArraySeek
// finds the same partial keys by binary search in a sorted array (a seek in
// a fully cached index should stay within 1.3 times it). BM_MakeKeys times
// the key making that the build and BM_SortAndWrite both include.
//
// Keys are made on the fly from the record number, as the table driver
// would evaluate them, so that no test data inflates the peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// One entry of the yardsticks: the key bytes and the record number, as the
// index build sorts them.
struct Entry {
  char key[14];
  uint32_t recno;
};

// The same keys as buildIndex() makes, in record order.
std::vector<Entry> makeEntries() {
  std::vector<Entry> entries(kRecords);
  for (uint32_t r = 1; r <= kRecords; ++r) {
    Entry& e = entries[r - 1];
    codeOf(mix(r) % kCodes, e.key);
    std::string num = STR(double(r), 4, 0);
    std::memcpy(e.key + 10, num.data(), 4);
    e.recno = r;
  }
  return entries;
}

bool entryLess(const Entry& a, const Entry& b) {
  int c = std::memcmp(a.key, b.key, sizeof a.key);
  return c < 0 || (c == 0 && a.recno < b.recno);
}

// Making the keys alone, the part both of the above share.
void BM_MakeKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(makeEntries().data());
}
BENCHMARK(BM_MakeKeys)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortAndWrite(benchmark::State& state) {
  scratch();
  for (auto _ : state) {
    std::vector<Entry> entries = makeEntries();
    std::sort(entries.begin(), entries.end(), entryLess);
    std::ofstream out("sorted.bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(entries.data()), std::streamsize(entries.size() * sizeof(Entry)));
    if (!out) state.SkipWithError("write failed");
  }
  state.counters["peak_MiB"] = peakMiB();
  state.counters["records"] = kRecords;
}
BENCHMARK(BM_SortAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortedArraySeek(benchmark::State& state) {
  std::vector<Entry> entries = makeEntries();
  std::sort(entries.begin(), entries.end(), entryLess);
  uint64_t n = 0, found = 0;
  char code[10];
  for (auto _ : state) {
    codeOf(mix(n++ * 7 + 3) % kCodes, code);
    auto it = std::lower_bound(entries.begin(), entries.end(), code,
                               [](const Entry& e, const char* c) { return std::memcmp(e.key, c, 10) < 0; });
    bool f = it != entries.end() && std::memcmp(it->key, code, 10) == 0;
    found += f;
    benchmark::DoNotOptimize(f ? it->recno : 0);
  }
  state.counters["found_share"] = double(found) / double(n);
}
BENCHMARK(BM_SortedArraySeek)->Unit(benchmark::kMicrosecond)->Iterations(1000000);

}  // namespace

BENCHMARK_MAIN();
