// The few facts about a dBASE III table that the reference floor and the
// edge-case generator need, read and written straight from the bytes, with no
// part of the program's own table engine: where the records start, how long
// they are, how many there are, and where each field lies in a record.
//
// Layout (little-endian): a 32-byte header (byte 0 version, 4-7 record count,
// 8-9 header length, 10-11 record length), then 32-byte field descriptors
// (name in bytes 0-10, type letter at 11, length at 16, decimals at 17, which
// for C fields is the high byte of the length), ended by 0x0D. Records follow
// at the header length; byte 0 of a record is the deletion mark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace floorbench {

struct DbfField {
  std::string name;  // upper case
  char type = 'C';
  uint32_t offset = 0;  // in the record; the deletion byte is offset 0
  uint32_t length = 0;
};

struct DbfLayout {
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  // From the file size, as the engine counts: whole records after the header.
  uint32_t count = 0;
  std::vector<DbfField> fields;

  // The field of that name (upper case), or nullptr.
  const DbfField* field(std::string_view upperName) const;
  uint64_t recordOffset(uint32_t recno) const {
    return uint64_t(headerLength) + uint64_t(recno - 1) * recordLength;
  }
};

// Parses the header and descriptors (`head` holds at least the first
// headerLength bytes of the file) of a table `fileSize` bytes long. False
// with `why` set when the bytes are not a table the engine would open.
bool parseDbfLayout(std::string_view head, uint64_t fileSize, DbfLayout& out, std::string& why);

// Reads a table's layout from its file.
bool readDbfLayout(const std::string& path, DbfLayout& out, std::string& why);

// A record's deletion mark as the engine reads it: "*", or "D" on an
// enciphered record.
inline bool deletedMark(uint8_t mark) { return mark == '*' || mark == 'D'; }

// STR(n, 4) of a record number: right-aligned in four places, "****" from
// 10000 on. Index keys end with it, so it orders rows of equal codes.
std::string str4(uint32_t recno);

// Ranks record numbers the way their STR(n, 4) texts sort (1-999, then every
// number from 10000 in record order, then 1000-9999); ties of equal texts
// keep record order, as the index build's stable sort does.
inline uint64_t str4Rank(uint32_t recno) {
  uint64_t group = recno < 1000 ? 0 : recno >= 10000 ? 1 : 2;
  return (group << 32) | recno;
}

// EMPTY() of a text: nothing but blanks, tabs, CR and LF.
bool emptyText(const uint8_t* p, size_t n);

// Finds `name` in `dir` regardless of case (the program lower-cases names and
// then matches case-insensitively). Answers the path, or "" when absent.
std::string findFileNoCase(const std::string& dir, std::string_view name);

}  // namespace floorbench
