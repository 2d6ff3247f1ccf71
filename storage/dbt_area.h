// The "DBFDBT" driver: DBF with memo files (".dbt", the table's base name).
//
// Memo file layout: a sequence of 512-byte blocks numbered from 0.
//   block 0, bytes 0-3   number of the next free block (u32, little-endian);
//                        1 in a new file. Bytes 4-511 are zeros when new and
//                        never read.
//   block b (b >= 1)     a text starts at the beginning of a block and ends
//                        at the first byte 0x1A; written here, the rest of
//                        its last block is 0x1A, so a text takes
//                        length / 512 + 1 blocks (512 bytes take two).
// In the table an M field holds the text's first block, 0 meaning no text:
//   length 10  decimal digits, right-aligned (every digit among the 10 bytes
//              counts, anything else is skipped); 0 is written as 10 blanks
//   length 4   u32, little-endian
// A text shorter than 511 bytes replaces the old text in its first block;
// any other text goes to the end of the file, and abandoned blocks are never
// reused.
//
// On a shared table a text is read under a shared lock and written under an
// exclusive lock of byte 0 of the memo file, each waited for and released
// right after.
#pragma once

#include "storage/dbf_area.h"

class DbtArea : public DbfArea {
 public:
  static constexpr uint16_t kBlockSize = 512;

  explicit DbtArea(CoreRuntime& rt) : DbfArea(rt) {}
  std::string_view sysName() const override { return "DBFDBT"; }
  std::string_view memoExt() const override { return ".dbt"; }

  // M fields: a non-string is a data-type error (33/1020, default allowed)
  // before anything else happens; other fields are the DBF driver's.
  bool putValue(int i, const Value& v) override;
  // M fields: the length of the text, found without reading it whole.
  bool getValueLength(int i, uint32_t& out) override;

 protected:
  bool createMemoFile() override;
  bool openMemoFile() override;
  bool getMemo(int i, Value& out) override;
  bool putMemo(int i, const Value& v) override;
  uint8_t headerVersion() const override;

 private:
  // The first block of the current record's text in M field i.
  uint64_t blockOf(int i) const;
  void storeBlock(int i, uint64_t block);
  // Reads the text at `block` up to its first 0x1A (or the end of the
  // file). With `text` null only its length is found.
  bool scanText(uint64_t block, std::string* text, uint64_t& length);
  bool writeText(uint64_t block, const std::string& text);
  // Where a text of `length` bytes goes at the end of the file; advances the
  // next-free-block number. False after a report.
  bool allocateAtEnd(uint64_t length, uint64_t& block);
  // The block just past the end of the memo file (at least 1).
  uint64_t endBlock();
  // Byte 0 of the memo file, on shared tables only.
  void memoLock(bool exclusive);
  void memoUnlock();
  bool memoLocked_ = false;
};
