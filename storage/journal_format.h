// Byte layout of the rollback journal (mapkod.jrn) and its checksum.
//
//   offset 0   file header, 32 bytes
//     0  magic "MKJOURN1" (8)     8  version (u32) = 2
//     12 state (u32): 1 open (the pass may have changed tables), 2 committed
//        (the pass ended: nothing to undo)
//     16 nonce (u64), random per journal                   24 checksum of bytes 0-23 (u64)
//   offset 32  frames, one after another:
//     0  payload length n (u32)   4  kind (u8)   5  three zero bytes
//     8  the header's nonce (u64)
//     16 payload, n bytes
//     16 + n  checksum of bytes 0 .. 16 + n - 1 (u64)
//
//   kind 'T', a table the pass changes (written and synced when it is
//   attached, before any of its bytes changes): what the table was before
//   the pass, so that the next run can prove it is undoing the pass on the
//   very table the pass changed:
//     0  table number (u16)  2 header length (u16)  4 record length (u16)
//     6  version byte (u8)   7 zero (u8)
//     8  file size in bytes (u64)
//     16 record count in the header (u32)  20 records the file holds, r (u32)
//     24 checksum of the header bytes, 0 .. header length - 1 (u64)
//     32 checksum of the bytes after the last whole record (u64)
//     40 name length (u16)   42 zero (u16)   44 the name (a bare file name)
//     then r checksums (u64), record by record: its bytes before the pass
//   kind 'B', a batch of changes of one table (written and synced before
//   any of the batch's blocks is written to the table):
//     0 table number (u16)  2 zero (u16)  4 span count (u32)
//     8 spans, in the order the changes were made: record number (u32),
//       offset in the record (u16), length L (u16), the L bytes the change
//       overwrote, then the L bytes it wrote
//
// All integers little-endian. A frame is valid when its nonce is the
// header's and its checksum holds. Each frame is synced before the next one
// is written, so only the last can be torn: a frame that is not valid with
// no valid frame after it ends the journal; one with a valid frame after it
// is damage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/endian.h"

namespace journal {

constexpr char kMagic[8] = {'M', 'K', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr uint32_t kVersion = 2;
constexpr uint32_t kOpen = 1;
constexpr uint32_t kCommitted = 2;
constexpr size_t kHeaderSize = 32;
constexpr size_t kFrameHead = 16;
constexpr size_t kFrameTail = 8;
constexpr uint8_t kTable = 'T';
constexpr uint8_t kBatch = 'B';
constexpr size_t kTablePayload = 44;  // before the name
constexpr size_t kBatchPayload = 8;   // before the spans
constexpr size_t kSpanHead = 8;

// A 64-bit checksum that tells a frame from a torn or stale one, and a
// record from one another program changed: every byte and the length count,
// eight bytes at a time (a few GB/s, so a table's megabytes cost little next
// to reading them). Checksum adds the bytes in pieces and gives the same
// value as checksum() of them all.
class Checksum {
 public:
  explicit Checksum(uint64_t total) : h_(0x6A09E667F3BCC909ull ^ (total * kMul)) {}
  void add(const uint8_t* p, size_t n) {
    for (; have_ != 0 && n != 0; --n) take(*p++);
    for (; n >= 8; p += 8, n -= 8) word(le::get64(p));
    for (; n != 0; --n) take(*p++);
  }
  uint64_t value() const {
    uint64_t h = (h_ ^ part_) * kMul;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
  }

 private:
  static constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  void word(uint64_t w) {
    h_ = (h_ ^ w) * kMul;
    h_ ^= h_ >> 32;
  }
  // One byte into the partial word, which goes in once it is whole.
  void take(uint8_t b) {
    part_ |= uint64_t(b) << (8 * have_);
    if (++have_ == 8) {
      word(part_);
      part_ = 0;
      have_ = 0;
    }
  }
  uint64_t h_;
  uint64_t part_ = 0;  // the bytes of a word not yet whole, the first lowest
  unsigned have_ = 0;
};

// The same in one piece, without the carrying of a partial word (a
// checksum per record of a table is taken at attach and at recovery).
inline uint64_t checksum(const uint8_t* p, size_t n) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0x6A09E667F3BCC909ull ^ (uint64_t(n) * kMul);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ le::get64(p + i)) * kMul;
    h ^= h >> 32;
  }
  uint64_t last = 0;
  for (size_t k = 0; i + k < n; ++k) last |= uint64_t(p[i + k]) << (8 * k);
  h = (h ^ last) * kMul;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// The file header in `state`.
inline void putHeader(uint8_t* h, uint32_t state, uint64_t nonce) {
  for (size_t i = 0; i < sizeof kMagic; ++i) h[i] = uint8_t(kMagic[i]);
  le::put32(h + 8, kVersion);
  le::put32(h + 12, state);
  le::put64(h + 16, nonce);
  le::put64(h + 24, checksum(h, 24));
}

// The header is one this version of the program wrote: its magic, its
// version and its checksum hold.
inline bool headerIsOurs(const uint8_t* h) {
  for (size_t i = 0; i < sizeof kMagic; ++i)
    if (h[i] != uint8_t(kMagic[i])) return false;
  return le::get32(h + 8) == kVersion && le::get64(h + 24) == checksum(h, 24);
}

}  // namespace journal
