// Records reached out of sequence (a walk in index order, a seek) are read in
// aligned chunks of about 8 KiB and the chunks kept, so a table that is
// looked up many times costs one read per chunk rather than one per lookup.
// Only exclusive tables use it: nobody else can change their records, and
// every write of ours goes through update().
#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

class RecordChunks {
 public:
  // Records per chunk for this record length; forgets everything.
  void configure(uint32_t recLen) {
    clear();
    recLen_ = recLen;
    per_ = recLen ? std::max<uint32_t>(1, kChunkBytes / recLen) : 1;
  }
  uint32_t perChunk() const { return per_; }
  // First record number (1-based) of the chunk holding record n.
  uint32_t chunkStart(uint32_t n) const { return (n - 1) / per_ * per_ + 1; }

  // The bytes of record n, or nullptr when its chunk is not held (or was read
  // before the record existed).
  const uint8_t* find(uint32_t n) const {
    auto it = chunks_.find((n - 1) / per_);
    if (it == chunks_.end()) return nullptr;
    uint32_t i = (n - 1) % per_;
    if (i >= it->second.count) return nullptr;
    return it->second.bytes.data() + size_t(i) * recLen_;
  }

  // Room for the chunk starting at record `first`; the caller reads into it
  // and then calls filled() with the number of whole records read.
  uint8_t* prepare(uint32_t first) {
    if (chunks_.size() * size_t(per_) * recLen_ >= kMaxBytes) chunks_.clear();
    Chunk& c = chunks_[(first - 1) / per_];
    c.bytes.resize(size_t(per_) * recLen_);
    c.count = 0;
    return c.bytes.data();
  }
  void filled(uint32_t first, uint32_t count) { chunks_[(first - 1) / per_].count = count; }

  // Keeps a held chunk in step with a record just written.
  void update(uint32_t n, const uint8_t* bytes) {
    auto it = chunks_.find((n - 1) / per_);
    if (it == chunks_.end()) return;
    uint32_t i = (n - 1) % per_;
    if (i < it->second.count) std::memcpy(it->second.bytes.data() + size_t(i) * recLen_, bytes, recLen_);
  }

  void clear() { chunks_.clear(); }

 private:
  static constexpr uint32_t kChunkBytes = 8 * 1024;
  // A mapping table of a few hundred thousand rows stays whole within this.
  static constexpr size_t kMaxBytes = 16u * 1024 * 1024;
  struct Chunk {
    std::vector<uint8_t> bytes;
    uint32_t count = 0;
  };
  uint32_t recLen_ = 0;
  uint32_t per_ = 1;
  std::unordered_map<uint32_t, Chunk> chunks_;
};
