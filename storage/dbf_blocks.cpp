#include "storage/dbf_blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/files.h"
#include "storage/block_journal.h"

namespace {

uint64_t recordWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The index of the first byte where a and b differ (n when none), eight
// bytes at a time: a store compares every record it writes back.
uint32_t firstDifference(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x = recordWord(a + i) ^ recordWord(b + i);
    if (x != 0) {
      if constexpr (std::endian::native == std::endian::little) return i + uint32_t(std::countr_zero(x)) / 8;
      else return i + uint32_t(std::countl_zero(x)) / 8;
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return i;
  return n;
}

// The index of the last byte where a and b differ; they differ somewhere.
uint32_t lastDifference(const uint8_t* a, const uint8_t* b, uint32_t n) {
  uint32_t end = n;
  for (; end >= 8; end -= 8) {
    uint64_t x = recordWord(a + end - 8) ^ recordWord(b + end - 8);
    if (x != 0) {
      if constexpr (std::endian::native == std::endian::little) return end - 1 - uint32_t(std::countl_zero(x)) / 8;
      else return end - 1 - uint32_t(std::countr_zero(x)) / 8;
    }
  }
  while (a[end - 1] == b[end - 1]) --end;
  return end - 1;
}

}  // namespace

void RecordBlocks::configure(int handle, uint32_t headerLength, uint32_t recordLength) {
  clear();
  handle_ = handle;
  hdrLen_ = headerLength;
  recLen_ = std::max<uint32_t>(1, recordLength);
  // A block is never larger than a batch, so a small batch still writes
  // in small steps.
  per_ = std::max<uint32_t>(1, uint32_t(std::min(kBlockBytes, batch_) / recLen_));
}

void RecordBlocks::clear() {
  slots_.clear();
  region_ = os::LargeRegion();
  regionTried_ = false;
  table_.clear();
  marks_.clear();
  marks_.shrink_to_fit();
  hand_ = 0;
  dirtyBlocks_ = 0;
  journalFailed_ = false;
  error_ = 0;
}

void RecordBlocks::setLimits(size_t budget, size_t batch) {
  budget_ = budget;
  batch_ = std::min(batch, budget / 2);
}

bool RecordBlocks::keepMarks(uint32_t count) {
  if (count > kMostMarks) return false;
  if (marks_.size() < count) marks_.resize(count, uint8_t(Mark::Unknown));
  return true;
}

size_t RecordBlocks::heldBlocks() const {
  size_t n = 0;
  for (const auto& s : slots_) n += s->inUse ? 1 : 0;
  return n;
}

const uint8_t* RecordBlocks::record(uint32_t n, uint32_t count) {
  const uint32_t slot = (n - 1) % per_;
  const uint32_t number = blockOf(n);
  Block* b = number < table_.size() ? table_[number] : nullptr;
  if (!b || slot >= b->count) {
    b = load(n, count);
    if (!b) return nullptr;
    if (slot >= b->count) return nullptr;  // the file ended before it
  }
  b->referenced = true;
  const uint8_t* bytes = b->bytes + size_t(slot) * recLen_;
  noteMark(n, bytes);
  return bytes;
}

bool RecordBlocks::store(uint32_t n, uint32_t count, const uint8_t* bytes, bool& changed) {
  changed = false;
  journalFailed_ = false;
  Block* b = load(n, count);
  if (!b) return false;
  const uint32_t slot = (n - 1) % per_;
  uint8_t* held = b->bytes + size_t(slot) * recLen_;
  uint32_t first = 0, last = recLen_ - 1;
  const bool appended = slot == b->count;
  if (slot > b->count) {
    error_ = 0;  // records missing before it: the file ended early
    return false;
  }
  if (!appended) {
    // The changed stretch, from the first to the last differing byte.
    first = firstDifference(held, bytes, recLen_);
    if (first == recLen_) return true;
    last = lastDifference(held, bytes, recLen_);
  }
  if (!b->dirty) {
    // A full batch goes out before another block joins it.
    const size_t blockBytes = size_t(per_) * recLen_;
    if (dirtyBlocks_ * blockBytes >= std::max(batch_, blockBytes) && !writeBack()) return false;
    b->dirty = true;
    b->dirtyFirst = b->dirtyLast = slot;
    ++dirtyBlocks_;
  } else {
    b->dirtyFirst = std::min(b->dirtyFirst, slot);
    b->dirtyLast = std::max(b->dirtyLast, slot);
  }
  // An appended record has no bytes on disk to restore.
  if (journal_ && !appended) journal_->noteChange(journalTable_, n, first, last - first + 1, held + first, bytes + first);
  std::memcpy(held + first, bytes + first, last - first + 1);
  noteMark(n, bytes);
  if (appended) ++b->count;
  changed = true;
  return true;
}

RecordBlocks::Block* RecordBlocks::load(uint32_t n, uint32_t count) {
  const uint32_t number = blockOf(n);
  Block* b = number < table_.size() ? table_[number] : nullptr;
  if (!b) {
    b = freeSlot(count);
    if (!b) return nullptr;
    b->number = number;
    b->count = 0;
    b->inUse = true;
    b->dirty = false;
    if (number >= table_.size()) table_.resize(std::max<size_t>(number + 1, table_.size() * 2), nullptr);
    table_[number] = b;
  }
  b->referenced = true;
  if (!readTail(*b, count)) return nullptr;
  return b;
}

// Reads the block's records that the table has and the block does not hold
// yet (a block read before records were appended, or the whole block).
bool RecordBlocks::readTail(Block& b, uint32_t count) {
  const uint64_t before = uint64_t(b.number) * per_;
  if (count <= before) return true;
  const uint32_t want = uint32_t(std::min<uint64_t>(per_, count - before));
  if (b.count >= want) return true;
  const int64_t bytes = int64_t(want - b.count) * recLen_;
  const os::IoResult got =
      files_.readAt(handle_, offsetOf(b.number, b.count), b.bytes + size_t(b.count) * recLen_, bytes);
  if (got.error && got.bytes == 0) {
    error_ = got.error;
    return false;
  }
  b.count += uint32_t(got.bytes / recLen_);
  if (got.bytes < bytes) error_ = got.error;
  return true;
}

RecordBlocks::Block* RecordBlocks::freeSlot(uint32_t count) {
  const size_t blockBytes = size_t(per_) * recLen_;
  const size_t most = std::max<size_t>(2, budget_ / blockBytes);
  if (slots_.size() < most) {
    if (!regionTried_) {
      regionTried_ = true;
      const size_t blocks = std::min<size_t>(most, (uint64_t(count) + per_ - 1) / per_);
      if (blocks * blockBytes >= os::kLargePageBytes) region_ = os::LargeRegion(blocks * blockBytes);
    }
    auto b = std::make_unique<Block>();
    const size_t at = slots_.size() * blockBytes;
    if (region_.data() && at + blockBytes <= region_.size()) {
      b->bytes = region_.data() + at;
    } else {
      // Not zeroed: a block's bytes are read before they are used.
      b->owned.reset(new uint8_t[blockBytes]);
      b->bytes = b->owned.get();
    }
    slots_.push_back(std::move(b));
    return slots_.back().get();
  }
  // Clock sweep: a block used since the hand last passed gets another round.
  for (size_t turn = 0; turn <= 2 * slots_.size(); ++turn) {
    Block* b = slots_[hand_].get();
    hand_ = (hand_ + 1) % slots_.size();
    if (!b->inUse) return b;
    if (b->referenced) {
      b->referenced = false;
      continue;
    }
    if (b->dirty && !writeBack()) return nullptr;
    table_[b->number] = nullptr;
    b->inUse = false;
    return b;
  }
  return nullptr;  // not reached: the second round finds every flag cleared
}

bool RecordBlocks::writeBack() {
  if (dirtyBlocks_ == 0) return true;
  journalFailed_ = false;
  if (journal_ && !journal_->commitBatch(journalTable_)) {
    journalFailed_ = true;
    return false;
  }
  for (Block* b : table_) {
    if (!b || !b->dirty) continue;
    if (!writeBlock(*b)) return false;
  }
  return true;
}

bool RecordBlocks::writeBlock(Block& b) {
  const int64_t bytes = int64_t(b.dirtyLast - b.dirtyFirst + 1) * recLen_;
  const os::IoResult wrote =
      files_.writeAt(handle_, offsetOf(b.number, b.dirtyFirst), b.bytes + size_t(b.dirtyFirst) * recLen_, bytes);
  if (wrote.bytes != bytes) {
    error_ = wrote.error;
    return false;
  }
  b.dirty = false;
  --dirtyBlocks_;
  written_ = true;
  return true;
}
