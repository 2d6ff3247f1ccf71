// The byte layout of an index file (".ntx"): one header block and tree pages,
// all 1024 bytes long, integers unsigned little-endian.
//
// Header (block 0):
//   0  u16  signature: 6, 7 with a FOR condition, +0x20 under lock scheme 4
//   2  u16  update counter, +1 at every header write
//   4  u32  offset of the root page
//   8  u32  offset of the first free page, 0 when none
//  12  u16  item size = key length + 8
//  14  u16  key length
//  16  u16  key decimals
//  18  u16  maximum keys per page (M)
//  20  u16  M / 2
//  22  256  key expression text, 0x00-padded
// 278  u8   unique flag           279  u8  0
// 280  u8   descending flag       281  u8  0
// 282  256  FOR condition text, 0x00-padded
// 538  12   tag name when given explicitly at creation, else zeros
// 550  u8   custom-order flag
// 551  473  zeros
// A short header write rewrites bytes 0-11 only.
//
// Page (any other block, addressed by its byte offset):
//   0        u16  key count k
//   2        u16 x (M+1)  offsets of item 0 .. item M within the page
//   2M+4     (M+1) items of: u32 child page, u32 record number, key bytes
// Items 0..k-1 are the keys in order; item k holds only the child right of
// the last key. The offset array is a permutation of the item slots, so an
// insert or removal moves two-byte offsets, never the items. Child i holds
// the keys between key i-1 and key i. A free page keeps the next free page in
// the child field of its item 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/endian.h"

namespace ntx {

constexpr int kBlockSize = 1024;
constexpr int kMaxKeyLength = 256;
constexpr int kTextSize = 256;   // key and FOR texts
constexpr int kTagSize = 12;
constexpr int kShortHeader = 12; // signature, counter, root, free list

constexpr uint16_t kSignature = 6;
constexpr uint16_t kSignatureFor = 7;
constexpr uint16_t kSignatureScheme4 = 0x20;

// Maximum keys per page for a key length: 1022 / (len + 10) - 1, made even
// when it is odd and above 2 (14 -> 40, 24 -> 28). 0 for unusable lengths.
int maxKeysFor(int keyLength);

// Whether a page of `maxKeys` items of `keyLength` bytes fits one block.
bool geometryFits(int keyLength, int maxKeys);

// The fixed sizes of one index file's pages.
struct Geometry {
  int keyLength = 0;
  int maxKeys = 0;
  int itemSize() const { return keyLength + 8; }
  int itemBase() const { return 2 * maxKeys + 4; }
  int half() const { return maxKeys / 2; }
};

struct Header {
  uint16_t signature = kSignature;
  uint16_t counter = 0;
  uint32_t root = 0;
  uint32_t freeHead = 0;
  uint16_t keyLength = 0;
  uint16_t keyDecimals = 0;
  uint16_t maxKeys = 0;
  std::string keyText;  // up to 256 bytes
  std::string forText;  // "" when none
  std::string tagName;  // the 12 stored bytes up to the first 0; "" when the first is 20 or less
  bool unique = false;
  bool descending = false;
  bool custom = false;

  bool hasFor() const { return (signature & 1) != 0; }
  bool scheme4() const { return (signature & kSignatureScheme4) != 0; }
};

// Writes the whole 1024-byte header block.
void encodeHeader(const Header& h, uint8_t* block);
// Writes bytes 0-11 (signature, counter, root, free list).
void encodeShortHeader(const Header& h, uint8_t* bytes);
// Reads a header block of `n` bytes. Answers "" when it may be used, else why
// it is refused: short, signature of 64 or more, key text beginning below
// 32, or sizes that cannot describe a page (key length 0 or above 256, an
// item size that disagrees, M that overflows the page, a root that is not a
// page offset). The last group guards the page code against hostile files.
std::string decodeHeader(const uint8_t* block, size_t n, Header& h);
// Reads bytes 0-11 into `h` (signature, counter, root, free list).
void decodeShortHeader(const uint8_t* bytes, Header& h);

// A view of one page's bytes with the item permutation behind its indexes.
// It never allocates; the bytes belong to a cache slot or a build buffer.
class Page {
 public:
  Page(uint8_t* data, const Geometry& g) : d_(data), g_(&g) {}

  int count() const { return le::get16(d_); }
  void setCount(int k) { le::put16(d_, uint16_t(k)); }
  uint16_t slot(int i) const { return le::get16(d_ + 2 + 2 * i); }
  void setSlot(int i, uint16_t off) { le::put16(d_ + 2 + 2 * i, off); }

  uint32_t child(int i) const { return le::get32(d_ + slot(i)); }
  void setChild(int i, uint32_t c) { le::put32(d_ + slot(i), c); }
  uint32_t recno(int i) const { return le::get32(d_ + slot(i) + 4); }
  const uint8_t* key(int i) const { return d_ + slot(i) + 8; }
  std::string_view keyView(int i) const {
    return {reinterpret_cast<const char*>(key(i)), size_t(g_->keyLength)};
  }

  // Sets the record number and key of item i, keeping its child.
  void setEntry(int i, uint32_t recno, const uint8_t* key) {
    uint8_t* p = d_ + slot(i);
    le::put32(p + 4, recno);
    std::memcpy(p + 8, key, size_t(g_->keyLength));
  }
  // Zero keys, identity offsets, a zero child in item 0, the rest zeros.
  void format();
  // A page read from disk may be used only when its key count is within M and
  // its offsets are a permutation of the item slots.
  bool valid() const;
  // Inserts a key before item i with `child` as its left child; the page must
  // hold fewer than M keys. The old item i keeps its child (now right of the
  // new key).
  void insertAt(int i, uint32_t child, uint32_t recno, const uint8_t* key);
  // Adds a key after the last one, in the item slot the offsets already
  // give it; the page must hold fewer than M keys. The next item becomes the
  // last child, zero until set.
  void append(uint32_t child, uint32_t recno, const uint8_t* key) {
    const int k = count();
    setChild(k, child);
    setEntry(k, recno, key);
    setChild(k + 1, 0);
    setCount(k + 1);
  }
  // Removes item i (key and its left child); the old item i+1 takes its place.
  void removeAt(int i);

  // Asks the processor for the whole page at once: a binary search touches
  // keys all over it, and fetching its lines in parallel beats taking their
  // cache misses one after another.
  void prefetch() const {
    for (int i = 0; i < kBlockSize; i += 64) __builtin_prefetch(d_ + i);
  }

  uint8_t* data() { return d_; }
  const Geometry& geometry() const { return *g_; }

 private:
  uint8_t* d_;
  const Geometry* g_;
};

}  // namespace ntx
