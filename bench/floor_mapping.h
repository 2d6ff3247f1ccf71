// The mapping table as the reference floor holds it: the whole file in
// memory, the duplicate marks the job's report would set (written into the
// SWW bytes and, by save(), into the file), and the lookup the replacement
// pass makes per target row.
//
// Rules kept exactly (they decide bytes of the result):
// - Rows marked as deleted ("*", or "D" when enciphered) take part in
//   nothing and keep their SWW.
// - Report marks: rows whose NEW_INDEKS is empty (blanks, tabs, CR, LF) are
//   skipped; within each group of equal NEW_INDEKS, in the order of the key
//   new_indeks + STR(RECNO(), 4), all but the first get "X". The first
//   non-empty row of that whole order is also marked when its code begins
//   with "&^&^%&^%" (the report's start value). Every other live row's SWW
//   becomes blank.
// - Lookup: the first live row, in the order of mag + indeks +
//   STR(RECNO(), 4), whose key begins with the target's MAG + INDEKS (cut to
//   the key length). Record numbers from 10000 on give "****" in the key, so
//   they come before 1000-9999 among rows of one code.
// - A found row changes the target only when its NEW_INDEKS does not begin
//   with a blank and its SWW is blank (no mark).
// Not covered: key texts over 256 bytes (an index key is cut there, which
// would cut the record-number part off); code fields of other types than C.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/dbf_layout.h"

namespace floorbench {

// Record numbers in an open-addressed table, found by a hash of their key
// bytes; the caller says which stored row holds an equal key. Each slot keeps
// the hash's high bits too, so a probe compares keys only when they match.
class RowTable {
 public:
  explicit RowTable(size_t rows);
  // The slot holding the row whose key `same` accepts, or the empty slot
  // (0) where such a row goes.
  template <class Same>
  uint32_t& slot(uint64_t hash, Same same) {
    const uint32_t tag = uint32_t(hash >> 32);
    for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.row == 0) {
        s.tag = tag;
        return s.row;
      }
      if (s.tag == tag && same(s.row)) return s.row;
    }
  }

 private:
  struct Slot {
    uint32_t row = 0;
    uint32_t tag = 0;
  };
  std::vector<Slot> slots_;
  uint64_t mask_;
};

// FNV-1a over one or two stretches of bytes, its bits mixed at the end: the
// codes differ mostly in their last digits, and the table masks the low bits.
inline uint64_t hashBytes(const uint8_t* a, size_t na, const uint8_t* b = nullptr, size_t nb = 0,
                          uint64_t h = 0xcbf29ce484222325ull) {
  for (size_t i = 0; i < na; ++i) h = (h ^ a[i]) * 0x100000001b3ull;
  for (size_t i = 0; i < nb; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
  h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

class Mapping {
 public:
  // Reads the whole table; false with `why` when it is not usable (missing
  // fields MAG, INDEKS, NEW_INDEKS, SWW of type C).
  bool load(const std::string& path, std::string& why);
  // Computes the report's marks and puts them into the SWW bytes held in
  // memory. Answers the number of rows marked.
  uint32_t markDuplicates();
  // Takes the marks as SWW holds them (a live row whose SWW is not empty is
  // held back), for the pass alone, without the report before it. Answers
  // the number of rows marked.
  uint32_t useStoredMarks();
  // INDEKS of a row (the held-back line shows it).
  const uint8_t* oldCode(uint32_t recno) const { return record(recno) + indeks_->offset; }
  // Writes back every 1 MiB block whose bytes changed, one write each.
  bool save(std::string& why);

  uint32_t count() const { return layout_.count; }
  const uint8_t* record(uint32_t recno) const { return bytes_.data() + layout_.recordOffset(recno); }
  bool deleted(uint32_t recno) const { return deletedMark(record(recno)[0]); }
  const DbfField& mag() const { return *mag_; }
  const DbfField& indeks() const { return *indeks_; }
  const DbfField& newIndeks() const { return *newIndeks_; }
  bool marked(uint32_t recno) const { return marked_[recno] != 0; }
  // NEW_INDEKS of a row, from a compact copy: the pass reads it once per
  // target row, and the records themselves are spread over the whole file.
  const uint8_t* newCode(uint32_t recno) const { return newCodes_.data() + size_t(recno) * newIndeks_->length; }
  uint32_t blocksWritten() const { return blocksWritten_; }
  // Groups of equal new codes whose first row in key order is not their
  // lowest record number (a record from 10000 on came first).
  uint32_t groupsReordered() const { return groupsReordered_; }
  // Whether the first non-empty row was marked for its "&^&^%&^%" prefix.
  bool firstMarked() const { return firstMarked_; }

 private:
  uint8_t* mutableRecord(uint32_t recno) { return bytes_.data() + layout_.recordOffset(recno); }
  void setSww(uint32_t recno, bool mark);

  std::string path_;
  std::vector<uint8_t> bytes_;  // the whole file
  DbfLayout layout_;
  const DbfField* mag_ = nullptr;
  const DbfField* indeks_ = nullptr;
  const DbfField* newIndeks_ = nullptr;
  const DbfField* sww_ = nullptr;
  std::vector<uint8_t> marked_;      // by record number
  std::vector<uint8_t> newCodes_;    // NEW_INDEKS by record number
  std::vector<uint8_t> dirtyBlock_;  // by 1 MiB block of records
  uint32_t blocksWritten_ = 0;
  uint32_t groupsReordered_ = 0;
  bool firstMarked_ = false;
};

// Finds, for a target row's MAG and INDEKS, the mapping row the job's seek
// lands on. With the target's widths equal to the mapping's, a hash table of
// the first live row per key; otherwise (the seek text then meets another
// stretch of the key) a binary search in the sorted keys.
class CodeLookup {
 public:
  struct Found {
    uint32_t row = 0;               // record number, 0 for none
    const uint8_t* code = nullptr;  // its NEW_INDEKS
  };
  CodeLookup(const Mapping& m, uint32_t targetMagWidth, uint32_t targetIndeksWidth);
  Found find(const uint8_t* mag, const uint8_t* indeks);
  bool hashed() const { return hashed_; }
  // Keys (hash path) whose row is not their lowest live record number.
  uint32_t keysReordered() const { return keysReordered_; }

 private:
  uint8_t* entry(uint64_t slot) { return entries_.data() + slot * entrySize_; }
  uint8_t* probe(uint64_t hash, const uint8_t* mag, const uint8_t* indeks);
  void buildHash();
  void buildSorted();
  Found findSorted(const uint8_t* mag, const uint8_t* indeks);

  const Mapping& m_;
  uint32_t magWidth_, indeksWidth_;
  bool hashed_;
  // Hash path: open addressing over entries holding the record number (0:
  // empty), the hash's high bits, MAG + INDEKS and NEW_INDEKS, so that a
  // lookup reads one place in memory.
  std::vector<uint8_t> entries_;
  size_t entrySize_ = 0;
  uint64_t mask_ = 0;
  // Sorted path: every live row's key bytes (keyLength_ each) in index order.
  uint32_t keyLength_ = 0;
  std::vector<uint8_t> keys_;
  std::vector<uint32_t> order_;
  std::string text_;
  uint32_t keysReordered_ = 0;
};

}  // namespace floorbench
