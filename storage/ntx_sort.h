// The external sort of an index build: (key, record number) entries arrive
// in record-number order and leave in key order, equal keys staying in the
// order they arrived.
//
// Memory is bounded by the run size: ceil(sqrt N) entries, doubled while the
// doubled size stays below 1,048,576 / (key length + 4), capped at N. A full
// run is sorted (stable merge sort on the exact comparison) and appended to a
// temporary file; at the end the runs are merged back from that file in
// equal shares of the buffer, the earliest run winning ties. A single run is
// never written out. Failures of the temporary file end the program.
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
  Sorter(CoreRuntime& rt, int keyLength, bool descending, uint64_t expectedCount);
  ~Sorter();
  Sorter(const Sorter&) = delete;
  Sorter& operator=(const Sorter&) = delete;

  // `key` holds exactly keyLength bytes.
  void add(const uint8_t* key, uint32_t recno);
  // Ends the input; next() then yields the entries in order.
  void finish();
  // The next entry, or false at the end. `key` stays valid until the next call.
  bool next(const uint8_t*& key, uint32_t& recno);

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

  size_t entrySize() const { return size_t(keyLength_) + 4; }
  uint8_t* entry(size_t i) { return buffer_.data() + i * entrySize(); }
  void sortRun();
  void spillRun();
  bool refill(size_t run);
  bool less(const uint8_t* a, const uint8_t* b) const;
  void heapDown(size_t i);

  CoreRuntime& rt_;
  int keyLength_;
  bool descending_;
  uint64_t expected_;
  size_t runSize_;
  std::vector<uint8_t> buffer_;  // two runs' worth of entries
  std::vector<uint32_t> order_;  // sorted positions of the collected run
  size_t collected_ = 0;
  bool finished_ = false;

  // Temporary file of spilled runs.
  int tempHandle_ = -1;
  std::string tempPath_;
  uint64_t spilled_ = 0;
  std::vector<Run> runs_;

  // Output: either the one in-memory run, or a heap of run indexes.
  size_t outPos_ = 0;
  std::vector<uint32_t> heap_;
  size_t shareSize_ = 0;
  bool advancePending_ = false;  // the entry last handed out is still at its run's front
};

}  // namespace ntx
