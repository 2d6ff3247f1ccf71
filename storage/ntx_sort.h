// The external sort of an index build: (key, record number) entries arrive
// in record-number order and leave in key order, equal keys staying in the
// order they arrived.
//
// Memory is bounded by the run size: ceil(sqrt N) entries, doubled while the
// doubled size stays below 1,048,576 / (key length + 4), capped at N. A full
// run is sorted and appended to a temporary file; at the end the runs are
// merged back from that file in equal shares of the buffer, the earliest run
// winning ties. A single run is never written out. A failure of the temporary
// file (it cannot be created, written or read back: a full or missing
// temporary directory) goes to the error service like any file's, with Retry,
// which repeats the call, and Default, which gives the sort up: failed() is
// then true, and the build fails without effect.
//
// Speed: a run is sorted as (first eight key bytes as one integer, position)
// pairs, so most comparisons are one integer compare and the rest of the key
// is looked at only on a tie; the position breaks full ties, which keeps
// equal keys in arrival order. The merge is a loser tree over the runs, each
// run's current first eight bytes held beside it: one compare per level,
// log2(runs) per entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CoreRuntime;

namespace ntx {

// The run size, in entries, for `count` records (at least 1) of `keyLength`.
size_t runSizeFor(uint64_t count, int keyLength);

class Sorter {
 public:
  // `forFile` names the index being built, for the reports of the
  // temporary file.
  Sorter(CoreRuntime& rt, int keyLength, bool descending, uint64_t expectedCount, std::string forFile = {});
  ~Sorter();
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;

  // `key` holds exactly keyLength bytes.
  void add(const uint8_t* key, uint32_t recno);
  // Ends the input; next() then yields the entries in order.
  void finish();
  // The next entry, or false at the end (or when the sort failed). `key`
  // stays valid until the next call.
  bool next(const uint8_t*& key, uint32_t& recno);
  // The temporary file failed and the user answered Default: the entries
  // are lost, add() and next() do nothing.
  bool failed() const { return failed_; }

  // Deletes the temporary file (also done by the destructor).
  void close();

  size_t runSize() const { return runSize_; }
  size_t runsWritten() const { return runs_.size(); }

 private:
  struct Run {
    uint64_t start = 0;  // entry index in the temporary file
    uint64_t count = 0;
    uint64_t read = 0;   // entries taken from the file so far
    size_t bufBegin = 0, bufPos = 0, bufEnd = 0;  // entry slots of its buffer share
  };
  struct SortKey {
    uint64_t prefix;
    uint32_t index;
  };

  size_t entrySize() const { return size_t(keyLength_) + 4; }
  uint8_t* entry(size_t i) { return buffer_.data() + i * entrySize(); }
  // The first eight key bytes as one integer that orders as the bytes do
  // (reversed for a descending order).
  uint64_t prefixOf(const uint8_t* key) const;
  // The key bytes after the prefix, compared as the order compares them.
  int compareRest(const uint8_t* a, const uint8_t* b) const;
  void sortRun();
  void spillRun();
  bool refill(size_t run);
  // Reports a failed call on the temporary file; true when it is to be
  // tried again, else the sort has failed.
  bool retryTemp(int gencode, int subcode, int oscode);
  // Whether run a's current entry goes before run b's (an exhausted run
  // after everything; on a tie the earlier run).
  bool before(uint32_t a, uint32_t b);
  void replay(uint32_t run);

  CoreRuntime& rt_;
  int keyLength_;
  bool descending_;
  uint64_t expected_;
  size_t runSize_;
  std::vector<uint8_t> buffer_;  // two runs' worth of entries
  std::vector<SortKey> keys_;    // the collected run's sort keys, sorted by sortRun()
  size_t collected_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  std::string forFile_;

  // Temporary file of spilled runs.
  int tempHandle_ = -1;
  std::string tempPath_;
  uint64_t spilled_ = 0;
  std::vector<Run> runs_;

  // Output: either the one in-memory run, or the loser tree over the runs.
  size_t outPos_ = 0;
  std::vector<uint32_t> losers_;     // losers_[node], node 1 .. runs - 1
  std::vector<uint64_t> current_;    // each run's current prefix
  std::vector<bool> exhausted_;
  uint32_t winner_ = 0;
  size_t shareSize_ = 0;
  bool advancePending_ = false;  // the entry last handed out is still at its run's front
};

}  // namespace ntx
