// Byte layout of a dBASE III table file and the small codecs for it.
//
//   offset 0   header, 32 bytes
//     0  version byte (0x03 plain, 0x83 with .dbt memo; 0x30 and 0xF5 are read too)
//     1  year of the last header write - 1900, 2 month, 3 day
//     4  record count (u32)        8  header length (u16)   10 record length (u16)
//     12 16 reserved zero bytes    28 table flags           29 code-page mark
//     30 2 reserved zero bytes
//   offset 32  field descriptors, 32 bytes each, ended by 0x0D (and a 0x00)
//     0  name, 11 bytes 0x00-padded (byte 10 always 0x00)   11 type letter
//     12 4 reserved   16 length   17 decimals (for C: high byte of the length)
//     18 14 reserved
//   offset header length: the records; byte 0 of each is the deletion mark
//     (" " live, "*" deleted), the fields follow without separators.
//   after the last record: the end-of-file byte 0x1A.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/endian.h"

namespace dbf {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEofByte = 0x1A;

constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionFox = 0x30;
constexpr uint8_t kVersionMemo = 0x83;
constexpr uint8_t kVersionMemoF5 = 0xF5;

inline bool knownVersion(uint8_t v) {
  return v == kVersionPlain || v == kVersionFox || v == kVersionMemo || v == kVersionMemoF5;
}

// A signed little-endian integer of 1..8 bytes.
inline int64_t getInt(const uint8_t* p, int len) {
  uint64_t v = 0;
  for (int i = 0; i < len; ++i) v |= uint64_t(p[i]) << (8 * i);
  if (len < 8 && (p[len - 1] & 0x80)) v |= ~uint64_t(0) << (8 * len);
  return int64_t(v);
}
inline void putInt(uint8_t* p, int len, int64_t v) {
  for (int i = 0; i < len; ++i) p[i] = uint8_t(uint64_t(v) >> (8 * i));
}

inline double getDouble(const uint8_t* p) {
  const uint64_t bits = le::get64(p);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
inline void putDouble(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  le::put64(p, bits);
}

// The 32-byte header as read or to be written.
struct Header {
  uint8_t version = kVersionPlain;
  uint8_t year = 0, month = 1, day = 1;  // year - 1900, as stored
  uint32_t recordCount = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t flags = 0;
  uint8_t codePage = 0;

  void encode(uint8_t out[kHeaderSize]) const;
  static Header decode(const uint8_t in[kHeaderSize]);
};

// One field descriptor, raw as stored; interpretation lives with the table.
struct Descriptor {
  std::string name;  // up to 10 characters, as stored (no case change)
  char type = 'C';
  uint8_t length = 0;
  uint8_t decimals = 0;

  void encode(uint8_t out[kDescriptorSize]) const;
  static Descriptor decode(const uint8_t in[kDescriptorSize]);
};

}  // namespace dbf
