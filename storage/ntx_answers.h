// The answers of one kind of seek, worked out while an index is built.
//
// For every text of `textLength` bytes that begins some key of the order,
// the table keeps the record a seek of that text lands on with the deleted
// filter on and soft seek off: the first record, in the order's sequence,
// that is not marked as deleted among those whose key begins with the text
// (none: the seek fails). With it comes a payload: bytes the caller took
// from that record when it was read for the build. A caller that seeks
// again and again with texts of that length (the replacement pass seeks
// once per target row) then pays one hash probe per seek instead of a
// descent through the tree and a read of the found record.
//
// Building: the records are offered in record-number order with their full
// keys, the deleted ones left out. The order's sequence is the keys' byte
// order with equal keys in record order (the build's sort is stable), so of
// two records with the same leading text the one whose rest of the key is
// smaller comes first, and on a full tie the earlier one. That holds for an
// ascending order of character keys without a FOR condition that is not
// unique; the driver asks for answers only then.
//
// Memory: one entry per slot (record number, the text, the payload), at
// most 7 of every 10 slots used, plus the rest of each key while building.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ntx {

class SeekAnswers {
 public:
  // Room for the answers of `records` records with keys of `keyLength`
  // bytes (textLength <= keyLength); nullptr when that would take more than
  // `maxBytes`.
  static std::unique_ptr<SeekAnswers> make(uint32_t textLength, uint32_t keyLength, uint32_t payloadLength,
                                           uint32_t records, size_t maxBytes);

  // A live record and its full key, in record-number order. Answers where
  // its payload goes when it is now the answer for its text (the caller
  // fills all payloadLength bytes), nullptr when an earlier record stays.
  uint8_t* offer(const uint8_t* key, uint32_t recno);
  // Every record was offered: frees what only the building needed. False
  // when more records were offered than the table was made for (its
  // answers are then not to be used).
  bool built();

  // The record a seek of `text` (exactly textLength() bytes) lands on, with
  // its payload; recno 0 (and nullptr) when the seek finds nothing.
  const uint8_t* find(const uint8_t* text, uint32_t& recno) const;
  // Asks the processor to fetch where find(text) will look: a caller that
  // knows its next text a row ahead hides the wait for memory behind the
  // work on the current row. Changes nothing.
  void prefetch(const uint8_t* text) const;

  uint32_t textLength() const { return textLength_; }
  uint32_t payloadLength() const { return payloadLength_; }
  // Bytes held now.
  size_t bytes() const { return entries_.capacity() + rests_.capacity(); }

 private:
  SeekAnswers(uint32_t textLength, uint32_t keyLength, uint32_t payloadLength, size_t slots);
  uint64_t hash(const uint8_t* text) const;
  // Whether the entry holds `text`.
  bool holds(const uint8_t* entry, const uint8_t* text) const;
  size_t home(uint64_t h) const { return size_t((uint64_t(uint32_t(h >> 32)) * slots_) >> 32); }
  uint8_t* entry(size_t slot) { return entries_.data() + slot * entrySize_; }
  const uint8_t* entry(size_t slot) const { return entries_.data() + slot * entrySize_; }

  uint32_t textLength_, restLength_, payloadLength_;
  size_t entrySize_;  // record number (4 bytes, 0: empty), text, payload
  size_t slots_;
  size_t used_ = 0;
  bool overfull_ = false;
  std::vector<uint8_t> entries_;
  std::vector<uint8_t> rests_;  // while building: the key bytes after the text, by slot
};

}  // namespace ntx
