// Byte layout of the rollback journal (mapkod.jrn) and its checksum.
//
//   offset 0   file header, 32 bytes
//     0  magic "MKJOURN1" (8)     8  version (u32) = 1     12 zero (u32)
//     16 nonce (u64), random per journal                   24 checksum of bytes 0-23 (u64)
//   offset 32  frames, one after another:
//     0  payload length n (u32)   4  kind (u8)   5  three zero bytes
//     8  the header's nonce (u64)
//     16 payload, n bytes
//     16 + n  checksum of bytes 0 .. 16 + n - 1 (u64)
//
//   kind 'T', a table the pass changes (written when it is attached):
//     0 table number (u16)  2 header length (u16)  4 record length (u16)
//     6 zero (u16)  8 file size in bytes (u64)  16 name length (u16)
//     18 the name as the table was opened
//   kind 'B', a batch of undo spans of one table (written and synced before
//   any of the batch's blocks is written to the table):
//     0 table number (u16)  2 zero (u16)  4 span count (u32)
//     8 spans: record number (u32), offset in the record (u16),
//       length (u16), then the bytes the change overwrote
//
// All integers little-endian. A frame is valid when its nonce is the
// header's and its checksum holds; the journal ends at the first frame that
// is not (a write the end of the program cut short, or bytes of an older
// file), and nothing after it counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/endian.h"

namespace journal {

constexpr char kMagic[8] = {'M', 'K', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr size_t kFrameHead = 16;
constexpr size_t kFrameTail = 8;
constexpr uint8_t kTable = 'T';
constexpr uint8_t kBatch = 'B';
constexpr size_t kTablePayload = 18;  // before the name
constexpr size_t kBatchPayload = 8;   // before the spans
constexpr size_t kSpanHead = 8;

inline uint64_t getU64(const uint8_t* p) { return uint64_t(le::get32(p)) | (uint64_t(le::get32(p + 4)) << 32); }
inline void putU64(uint8_t* p, uint64_t v) {
  le::put32(p, uint32_t(v));
  le::put32(p + 4, uint32_t(v >> 32));
}

// A 64-bit checksum that tells a frame from a torn or stale one: every byte
// and the length count, eight bytes at a time (a few GB/s, so the journal's
// megabytes cost little next to the sync).
inline uint64_t checksum(const uint8_t* p, size_t n) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0x6A09E667F3BCC909ull ^ (uint64_t(n) * kMul);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ getU64(p + i)) * kMul;
    h ^= h >> 32;
  }
  uint64_t last = 0;
  for (size_t k = 0; i + k < n; ++k) last |= uint64_t(p[i + k]) << (8 * k);
  h = (h ^ last) * kMul;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

}  // namespace journal
