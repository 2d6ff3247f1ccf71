#include "storage/ntx_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/core_runtime.h"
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

Sorter::Sorter(CoreRuntime& rt, int keyLength, bool descending, uint64_t expectedCount, std::string forFile)
    : rt_(rt),
      keyLength_(keyLength),
      descending_(descending),
      expected_(std::max<uint64_t>(expectedCount, 1)),
      forFile_(std::move(forFile)) {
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
  keys_.reserve(runSize_);
}

Sorter::~Sorter() { close(); }

void Sorter::close() {
  if (tempHandle_ >= 0) {
    rt_.files.close(tempHandle_);
    rt_.files.removeTemp(tempPath_);
    tempHandle_ = -1;
  }
}

uint64_t Sorter::prefixOf(const uint8_t* key) const {
  uint64_t p = 0;
  if (keyLength_ >= 8) {
    for (int i = 0; i < 8; ++i) p = (p << 8) | key[i];
  } else {
    for (int i = 0; i < keyLength_; ++i) p = (p << 8) | key[i];
    p <<= 8 * (8 - keyLength_);
  }
  return descending_ ? ~p : p;
}

int Sorter::compareRest(const uint8_t* a, const uint8_t* b) const {
  if (keyLength_ <= 8) return 0;
  int r = std::memcmp(a + 8, b + 8, size_t(keyLength_ - 8));
  return descending_ ? -r : r;
}

bool Sorter::retryTemp(int gencode, int subcode, int oscode) {
  // Before the file exists it has no name to show.
  std::string operation = tempPath_.empty() ? "temporary file for " + (forFile_.empty() ? "an index" : forFile_) : "";
  if (rt_.raise({.subsystem = "DBFNTX", .gencode = gencode, .subcode = subcode, .operation = std::move(operation),
                 .filename = tempPath_, .oscode = oscode, .canRetry = true, .canDefault = true}) ==
      ErrorAction::Retry)
    return true;
  failed_ = true;
  return false;
}

void Sorter::add(const uint8_t* key, uint32_t recno) {
  if (failed_) return;
  uint8_t* e = entry(collected_);
  std::memcpy(e, key, size_t(keyLength_));
  le::put32(e + keyLength_, recno);
  if (++collected_ == runSize_) {
    sortRun();
    spillRun();
  }
}

void Sorter::sortRun() {
  keys_.resize(collected_);
  for (size_t i = 0; i < collected_; ++i) keys_[i] = {prefixOf(entry(i)), uint32_t(i)};
  std::sort(keys_.begin(), keys_.end(), [this](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int r = compareRest(entry(a.index), entry(b.index));
    return r != 0 ? r < 0 : a.index < b.index;
  });
}

void Sorter::spillRun() {
  while (tempHandle_ < 0) {
    const Opened made = rt_.files.createTemp(tempPath_);
    tempHandle_ = made.handle;
    if (!made) {
      tempPath_.clear();
      if (!retryTemp(EG_CREATE, 1006, made.code)) return;
    }
  }
  // Lay the run out in key order in the second half of the buffer and write
  // it with one call.
  const size_t es = entrySize();
  uint8_t* out = buffer_.data() + runSize_ * es;
  for (size_t i = 0; i < collected_; ++i) std::memcpy(out + i * es, entry(keys_[i].index), es);
  int64_t bytes = int64_t(collected_ * es);
  // Written again whole on Retry: the same bytes at the same place.
  for (os::IoResult r; (r = rt_.files.writeAt(tempHandle_, int64_t(spilled_ * es), out, bytes)).bytes != bytes;)
    if (!retryTemp(EG_WRITE, 1011, r.error)) return;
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
      keys_.reserve(runSize_);
    }
  }
}

void Sorter::finish() {
  if (finished_) return;
  finished_ = true;
  if (failed_) return;
  if (runs_.empty()) {
    sortRun();
    outPos_ = 0;
    return;
  }
  if (collected_ > 0) {
    sortRun();
    spillRun();
    if (failed_) return;
  }
  std::vector<SortKey>().swap(keys_);
  // Equal shares of the buffer for every run.
  const size_t es = entrySize();
  const size_t k = runs_.size();
  size_t slots = buffer_.size() / es;
  if (slots < k) {
    buffer_.resize(k * es);
    slots = k;
  }
  shareSize_ = slots / k;
  current_.assign(k, 0);
  exhausted_.assign(k, false);
  for (size_t r = 0; r < k; ++r) {
    runs_[r].bufBegin = r * shareSize_;
    runs_[r].bufPos = runs_[r].bufEnd = runs_[r].bufBegin;
    runs_[r].read = 0;
    if (refill(r))
      current_[r] = prefixOf(entry(runs_[r].bufPos));
    else
      exhausted_[r] = true;
  }
  // The loser tree: runs are the leaves k .. 2k - 1 of an implicit tree;
  // each inner node keeps the run that lost there, the root's winner goes out.
  losers_.assign(k, 0);
  std::vector<uint32_t> winners(2 * k);
  for (size_t r = 0; r < k; ++r) winners[k + r] = uint32_t(r);
  for (size_t node = k - 1; node >= 1; --node) {
    uint32_t a = winners[2 * node], b = winners[2 * node + 1];
    bool aFirst = before(a, b);
    winners[node] = aFirst ? a : b;
    losers_[node] = aFirst ? b : a;
  }
  winner_ = k == 1 ? 0 : winners[1];
}

bool Sorter::refill(size_t r) {
  Run& run = runs_[r];
  uint64_t left = run.count - run.read;
  if (left == 0) return false;
  const size_t es = entrySize();
  size_t n = size_t(std::min<uint64_t>(left, shareSize_));
  int64_t bytes = int64_t(n * es);
  for (os::IoResult r;
       (r = rt_.files.readAt(tempHandle_, int64_t((run.start + run.read) * es), entry(run.bufBegin), bytes)).bytes !=
       bytes;)
    if (!retryTemp(EG_READ, 1010, r.error)) return false;
  run.read += n;
  run.bufPos = run.bufBegin;
  run.bufEnd = run.bufBegin + n;
  return true;
}

bool Sorter::before(uint32_t a, uint32_t b) {
  if (exhausted_[a] || exhausted_[b]) return exhausted_[a] == exhausted_[b] ? a < b : exhausted_[b];
  if (current_[a] != current_[b]) return current_[a] < current_[b];
  int r = compareRest(entry(runs_[a].bufPos), entry(runs_[b].bufPos));
  return r != 0 ? r < 0 : a < b;
}

void Sorter::replay(uint32_t run) {
  const size_t k = runs_.size();
  uint32_t w = run;
  for (size_t node = (k + run) / 2; node >= 1; node /= 2) {
    if (before(losers_[node], w)) std::swap(losers_[node], w);
  }
  winner_ = w;
}

bool Sorter::next(const uint8_t*& key, uint32_t& recno) {
  if (!finished_) finish();
  if (failed_) return false;
  if (runs_.empty()) {
    if (outPos_ >= keys_.size()) return false;
    key = entry(keys_[outPos_++].index);
    recno = le::get32(key + keyLength_);
    return true;
  }
  if (advancePending_) {
    advancePending_ = false;
    Run& run = runs_[winner_];
    if (++run.bufPos == run.bufEnd && !refill(winner_))
      exhausted_[winner_] = true;
    else
      current_[winner_] = prefixOf(entry(run.bufPos));
    replay(winner_);
  }
  if (failed_ || exhausted_[winner_]) return false;
  key = entry(runs_[winner_].bufPos);
  recno = le::get32(key + keyLength_);
  advancePending_ = true;
  return true;
}

}  // namespace ntx
