#include "storage/ntx_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/core_runtime.h"
#include "storage/ntx_errors.h"
#include "storage/ntx_format.h"

namespace ntx {

namespace {

size_t ceilSqrt(uint64_t n) {
  uint64_t r = uint64_t(std::sqrt(double(n)));
  while (r * r < n) ++r;
  while (r > 1 && (r - 1) * (r - 1) >= n) --r;
  return size_t(std::max<uint64_t>(r, 1));
}

}  // namespace

size_t runSizeFor(uint64_t count, int keyLength) {
  uint64_t n = std::max<uint64_t>(count, 1);
  uint64_t limit = 1048576 / uint64_t(keyLength + 4);
  uint64_t run = ceilSqrt(n);
  while (run * 2 < limit) run *= 2;
  return size_t(std::min(run, n));
}

Sorter::Sorter(CoreRuntime& rt, int keyLength, bool descending, uint64_t expectedCount)
    : rt_(rt), keyLength_(keyLength), descending_(descending), expected_(std::max<uint64_t>(expectedCount, 1)) {
  const size_t minimum = std::min<size_t>(ceilSqrt(std::max<uint64_t>(expectedCount, 1)),
                                          runSizeFor(expectedCount, keyLength));
  runSize_ = runSizeFor(expectedCount, keyLength);
  // Ask for four runs' worth as a margin and keep two; give up halving at
  // ceil(sqrt N), which is taken whatever happens.
  for (;;) {
    std::unique_ptr<uint8_t[]> probe(new (std::nothrow) uint8_t[4 * runSize_ * entrySize()]);
    if (probe || runSize_ <= minimum) break;
    runSize_ = std::max(minimum, runSize_ / 2);
  }
  buffer_.resize(2 * runSize_ * entrySize());
  order_.reserve(runSize_);
}

Sorter::~Sorter() { close(); }

void Sorter::close() {
  if (tempHandle_ >= 0) {
    rt_.files.close(tempHandle_);
    rt_.files.removeTemp(tempPath_);
    tempHandle_ = -1;
  }
}

bool Sorter::less(const uint8_t* a, const uint8_t* b) const {
  int r = std::memcmp(a, b, size_t(keyLength_));
  return descending_ ? r > 0 : r < 0;
}

void Sorter::add(const uint8_t* key, uint32_t recno) {
  uint8_t* e = entry(collected_);
  std::memcpy(e, key, size_t(keyLength_));
  le::put32(e + keyLength_, recno);
  if (++collected_ == runSize_) {
    sortRun();
    spillRun();
  }
}

void Sorter::sortRun() {
  order_.resize(collected_);
  for (size_t i = 0; i < collected_; ++i) order_[i] = uint32_t(i);
  std::stable_sort(order_.begin(), order_.end(),
                   [this](uint32_t a, uint32_t b) { return less(entry(a), entry(b)); });
}

void Sorter::spillRun() {
  if (tempHandle_ < 0) {
    tempHandle_ = rt_.files.createTemp(tempPath_);
    if (tempHandle_ < 0) fatalError(rt_, "cannot create the temporary sort file");
  }
  // Lay the run out in key order in the second half of the buffer and write
  // it with one call.
  const size_t es = entrySize();
  uint8_t* out = buffer_.data() + runSize_ * es;
  for (size_t i = 0; i < collected_; ++i) std::memcpy(out + i * es, entry(order_[i]), es);
  int64_t bytes = int64_t(collected_ * es);
  if (rt_.files.writeAt(tempHandle_, int64_t(spilled_ * es), out, bytes) != bytes)
    fatalError(rt_, "cannot write the temporary sort file");
  runs_.push_back(Run{spilled_, collected_, 0, 0, 0, 0});
  spilled_ += collected_;
  collected_ = 0;
  // More entries than the record count promised (a table that grew, or a
  // caller that did not know): let the runs grow as that count would have
  // sized them, so that the merge does not face a run per entry.
  if (spilled_ > expected_) {
    size_t want = runSizeFor(spilled_ * 2, keyLength_);
    if (want > runSize_) {
      runSize_ = want;
      buffer_.resize(2 * runSize_ * es);
      order_.reserve(runSize_);
    }
  }
}

void Sorter::finish() {
  if (finished_) return;
  finished_ = true;
  if (runs_.empty()) {
    sortRun();
    outPos_ = 0;
    return;
  }
  if (collected_ > 0) {
    sortRun();
    spillRun();
  }
  order_.clear();
  order_.shrink_to_fit();
  // Equal shares of the buffer for every run.
  const size_t es = entrySize();
  size_t slots = buffer_.size() / es;
  if (slots < runs_.size()) {
    buffer_.resize(runs_.size() * es);
    slots = runs_.size();
  }
  shareSize_ = slots / runs_.size();
  const size_t share = shareSize_;
  for (size_t r = 0; r < runs_.size(); ++r) {
    runs_[r].bufBegin = r * share;
    runs_[r].bufPos = runs_[r].bufEnd = runs_[r].bufBegin;
    runs_[r].read = 0;
    if (refill(r)) heap_.push_back(uint32_t(r));
  }
  for (size_t i = heap_.size() / 2; i-- > 0;) heapDown(i);
}

bool Sorter::refill(size_t r) {
  Run& run = runs_[r];
  uint64_t left = run.count - run.read;
  if (left == 0) return false;
  const size_t es = entrySize();
  size_t n = size_t(std::min<uint64_t>(left, shareSize_));
  int64_t bytes = int64_t(n * es);
  if (rt_.files.readAt(tempHandle_, int64_t((run.start + run.read) * es), entry(run.bufBegin), bytes) !=
      bytes)
    fatalError(rt_, "cannot read the temporary sort file");
  run.read += n;
  run.bufPos = run.bufBegin;
  run.bufEnd = run.bufBegin + n;
  return true;
}

void Sorter::heapDown(size_t i) {
  // Orders runs by their current entry; among equal keys the earlier run.
  auto before = [this](uint32_t a, uint32_t b) {
    const uint8_t* ka = entry(runs_[a].bufPos);
    const uint8_t* kb = entry(runs_[b].bufPos);
    int r = std::memcmp(ka, kb, size_t(keyLength_));
    if (descending_) r = -r;
    return r < 0 || (r == 0 && a < b);
  };
  const size_t n = heap_.size();
  for (;;) {
    size_t l = 2 * i + 1, best = i;
    if (l < n && before(heap_[l], heap_[best])) best = l;
    if (l + 1 < n && before(heap_[l + 1], heap_[best])) best = l + 1;
    if (best == i) return;
    std::swap(heap_[i], heap_[best]);
    i = best;
  }
}

bool Sorter::next(const uint8_t*& key, uint32_t& recno) {
  if (!finished_) finish();
  if (runs_.empty()) {
    if (outPos_ >= order_.size()) return false;
    key = entry(order_[outPos_++]);
    recno = le::get32(key + keyLength_);
    return true;
  }
  if (advancePending_) {
    advancePending_ = false;
    uint32_t r = heap_[0];
    if (++runs_[r].bufPos == runs_[r].bufEnd && !refill(r)) {
      heap_[0] = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) heapDown(0);
  }
  if (heap_.empty()) return false;
  key = entry(runs_[heap_[0]].bufPos);
  recno = le::get32(key + keyLength_);
  advancePending_ = true;
  return true;
}

}  // namespace ntx
