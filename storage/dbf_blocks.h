// The records of a table opened for sole use, held in blocks of whole
// records (about 256 KiB each) and written back a block at a time.
//
// Reading: a block is read with one call the first time one of its records
// is wanted, and found again through a flat table indexed by block number,
// so a record costs one memory access whether the table is scanned or
// reached by seeks. The blocks of a table of 2 MiB or more share one region
// of large pages (os/large_memory.h). Blocks stay within a memory budget (8 MiB unless set
// otherwise); when it is used up, a clock sweep gives the slot of a block not
// used lately to the next one.
//
// Changing: store() puts a record's new bytes into its block. Bytes equal to
// the held ones change nothing; a real difference first hands the bytes it
// overwrites to the journal (when one is attached) and marks the block
// dirty. Dirty blocks reach the file, one write per block covering its
// changed records:
//   - when a clean block is about to become dirty while the dirty blocks
//     already fill a batch (4 MiB), so that a pass through the table holds
//     at most one batch;
//   - when the budget needs a dirty block's slot;
//   - at writeBack(): commit, close, header writes, index builds.
// With a journal, every write-back first makes the journal's batch durable
// and writes nothing when that fails: no table byte ever changes on disk
// before the bytes it replaced can be restored.
//
// Nobody else can change a table opened for sole use, so the held bytes are
// always the file's bytes plus this program's changes. Appended records
// live in their block until it is written.
//
// Deletion marks: when asked (keepMarks), the state of each record's
// deletion mark is kept in one byte per record as records are read and
// stored, so that a deleted filter on a table reached by seeks at random
// (a lookup table) need not fetch the whole record again to learn that it
// is live: the marks of 100,000 records take 100 KB, the records 6 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "os/large_memory.h"

class BlockJournal;
class Files;

class RecordBlocks {
 public:
  static constexpr size_t kBlockBytes = 256 * 1024;
  static constexpr size_t kDefaultBudget = 8u * 1024 * 1024;
  static constexpr size_t kDefaultBatch = 4u * 1024 * 1024;

  explicit RecordBlocks(Files& files) : files_(files) {}
  RecordBlocks(const RecordBlocks&) = delete;
  RecordBlocks& operator=(const RecordBlocks&) = delete;

  // Starts over on a table file: its handle and record layout. Whatever was
  // held is forgotten (write back first).
  void configure(int handle, uint32_t headerLength, uint32_t recordLength);
  // Forgets every block, dirty or not, and frees their memory.
  void clear();
  // Memory limits, in bytes; the batch is kept below the budget. A batch
  // below kBlockBytes makes the blocks of the next configure() that small.
  void setLimits(size_t budget, size_t batch);

  // The bytes of record n (1 <= n <= count, the table's record count),
  // reading its block when needed; nullptr when the file gives fewer bytes
  // (error() tells why). Valid until the next call.
  const uint8_t* record(uint32_t n, uint32_t count);
  // The bytes of record n when its block holds them, else nullptr; reads
  // nothing.
  const uint8_t* held(uint32_t n) const {
    const uint32_t number = blockOf(n), slot = (n - 1) % per_;
    const Block* b = number < table_.size() ? table_[number] : nullptr;
    return b && slot < b->count ? b->bytes + size_t(slot) * recLen_ : nullptr;
  }
  // Puts the bytes of record n (a record of the table, or the one just
  // appended after them) into its block. `changed` tells whether any byte
  // differed. False when the block could not be read or a write-back that
  // had to come first failed (journalFailed() / error() tell which).
  bool store(uint32_t n, uint32_t count, const uint8_t* bytes, bool& changed);
  // Writes every dirty block (after the journal's batch). False on the
  // first failure; the blocks not written stay dirty.
  bool writeBack();

  // A record's deletion mark as last read or stored: Unknown until then, or
  // when marks are not kept.
  enum class Mark : uint8_t { Unknown, Live, Deleted };
  // Keeps the marks of records 1..count from now on (until clear()); false
  // when the table is too large for it (more than kMostMarks records).
  bool keepMarks(uint32_t count);
  Mark mark(uint32_t n) const { return n != 0 && n <= marks_.size() ? Mark(marks_[n - 1]) : Mark::Unknown; }
  static constexpr uint32_t kMostMarks = 8u * 1024 * 1024;

  // Whether any block was written since the last call (the table's "data
  // written" flag, which decides whether a commit has work to do).
  bool takeWritten() {
    bool w = written_;
    written_ = false;
    return w;
  }
  // The journal that sees every change before it is made, as table number
  // `table`; nullptr detaches it.
  void attachJournal(BlockJournal* journal, int table) {
    journal_ = journal;
    journalTable_ = table;
  }
  // The last failure came from the journal (which reported it itself).
  bool journalFailed() const { return journalFailed_; }
  // The OS code of the last failed read or write.
  int error() const { return error_; }
  // Blocks held now, and bytes they take (for tests and benchmarks).
  size_t heldBlocks() const;
  uint32_t recordsPerBlock() const { return per_; }

 private:
  struct Block {
    uint32_t number = 0;
    uint32_t count = 0;  // records held, from the block's first on
    bool inUse = false;
    bool referenced = false;
    bool dirty = false;
    uint32_t dirtyFirst = 0, dirtyLast = 0;  // record slots to write, inclusive
    uint8_t* bytes = nullptr;  // in the region, or `owned`
    std::unique_ptr<uint8_t[]> owned;
  };

  uint32_t blockOf(uint32_t n) const { return (n - 1) / per_; }
  int64_t offsetOf(uint32_t number, uint32_t slot) const {
    return int64_t(hdrLen_) + (int64_t(number) * per_ + slot) * int64_t(recLen_);
  }
  // The block of record n with at least its records up to n read, when the
  // file has them; nullptr after a failed read or write-back.
  Block* load(uint32_t n, uint32_t count);
  bool readTail(Block& b, uint32_t count);
  // A slot for another block; `count` (the table's records) sizes the
  // region the first one asks for.
  Block* freeSlot(uint32_t count);
  bool writeBlock(Block& b);
  // Notes the deletion mark byte of record n when marks are kept.
  void noteMark(uint32_t n, const uint8_t* record) {
    if (n != 0 && n <= marks_.size())
      marks_[n - 1] = uint8_t(record[0] == '*' || record[0] == 'D' ? Mark::Deleted : Mark::Live);
  }

  Files& files_;
  int handle_ = -1;
  uint32_t hdrLen_ = 0;
  uint32_t recLen_ = 1;
  uint32_t per_ = 1;
  size_t budget_ = kDefaultBudget;
  size_t batch_ = kDefaultBatch;
  std::vector<std::unique_ptr<Block>> slots_;
  // The blocks' bytes, slot by slot, when the table fills at least a large
  // page: the lookup table's records are read at random. Blocks beyond it
  // take memory of their own.
  os::LargeRegion region_;
  bool regionTried_ = false;
  std::vector<Block*> table_;  // by block number; null when not held
  std::vector<uint8_t> marks_;  // a Mark by record number - 1, when kept
  size_t hand_ = 0;
  size_t dirtyBlocks_ = 0;
  BlockJournal* journal_ = nullptr;
  int journalTable_ = 0;
  bool journalFailed_ = false;
  bool written_ = false;
  int error_ = 0;
};
