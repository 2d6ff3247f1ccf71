/*
 * Converts the header between its struct and its block form, and edits the offset array of tree
 * pages. The page methods share one invariant: the M+1 offsets stay a permutation of the item
 * slots. format() sets it up, valid() tests it on bytes from disk, and insertAt() and removeAt()
 * keep it by moving offsets round without ever dropping or doubling one.
 */
#include "storage/ntx_format.h"

#include <algorithm>

namespace ntx {

int maxKeysFor(int keyLength) {
  if (keyLength < 1 || keyLength > kMaxKeyLength) return 0;
  // Key length 200 gives 1022 / 210 - 1 = 3, made 2; length 256 gives 2 at once, so every usable
  // length has at least two keys per page.
  int m = 1022 / (keyLength + 10) - 1;
  if (m > 2 && (m & 1)) --m;
  return m;
}

bool geometryFits(int keyLength, int maxKeys) {
  if (keyLength < 1 || keyLength > kMaxKeyLength || maxKeys < 2) return false;
  // Offsets and items must fit together: length 14 with M = 40 takes 84 + 41 * 22 = 986 bytes,
  // while M = 42 would take 1034 and is refused.
  return 2 * maxKeys + 4 + (maxKeys + 1) * (keyLength + 8) <= kBlockSize;
}

namespace {

void putText(uint8_t* dst, size_t size, std::string_view s) {
  std::memset(dst, 0, size);
  std::memcpy(dst, s.data(), std::min(size, s.size()));
}

// Stops at the first zero or at the field's end, because a text that fills its whole field is
// stored without a terminator.
std::string getText(const uint8_t* src, size_t size) {
  size_t n = 0;
  while (n < size && src[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(src), n);
}

}  // namespace

void encodeShortHeader(const Header& h, uint8_t* b) {
  le::put16(b + 0, h.signature);
  le::put16(b + 2, h.counter);
  le::put32(b + 4, h.root);
  le::put32(b + 8, h.freeHead);
}

void encodeHeader(const Header& h, uint8_t* b) {
  std::memset(b, 0, kBlockSize);
  encodeShortHeader(h, b);
  le::put16(b + 12, uint16_t(h.keyLength + 8));
  le::put16(b + 14, h.keyLength);
  le::put16(b + 16, h.keyDecimals);
  le::put16(b + 18, h.maxKeys);
  le::put16(b + 20, uint16_t(h.maxKeys / 2));
  putText(b + 22, kTextSize, h.keyText);
  b[278] = h.unique ? 1 : 0;
  b[280] = h.descending ? 1 : 0;
  putText(b + 282, kTextSize, h.forText);
  putText(b + 538, kTagSize, h.tagName);
  b[550] = h.custom ? 1 : 0;
}

void decodeShortHeader(const uint8_t* b, Header& h) {
  h.signature = le::get16(b + 0);
  h.counter = le::get16(b + 2);
  h.root = le::get32(b + 4);
  h.freeHead = le::get32(b + 8);
}

std::string decodeHeader(const uint8_t* b, size_t n, Header& h) {
  if (n < size_t(kBlockSize)) return "short header";
  // Fields are filled in before all the checks are done, so after a refusal the struct may hold
  // part of the file's values.
  decodeShortHeader(b, h);
  if (h.signature >= 64) return "bad signature";
  if (b[22] < 32) return "no key text";
  h.keyLength = le::get16(b + 14);
  h.keyDecimals = le::get16(b + 16);
  h.maxKeys = le::get16(b + 18);
  h.keyText = getText(b + 22, kTextSize);
  h.unique = b[278] != 0;
  h.descending = b[280] != 0;
  h.forText = getText(b + 282, kTextSize);
  h.tagName = b[538] > 20 ? getText(b + 538, kTagSize) : std::string();
  h.custom = b[550] != 0;
  if (le::get16(b + 12) != h.keyLength + 8) return "bad item size";
  if (!geometryFits(h.keyLength, h.maxKeys)) return "bad page geometry";
  if (h.root == 0 || h.root % kBlockSize != 0) return "bad root";
  if (h.freeHead % kBlockSize != 0) return "bad free list";
  return "";
}

void Page::format() {
  std::memset(d_, 0, kBlockSize);
  const int base = g_->itemBase(), size = g_->itemSize();
  for (int i = 0; i <= g_->maxKeys; ++i) setSlot(i, uint16_t(base + i * size));
}

bool Page::valid() const {
  const int m = g_->maxKeys, base = g_->itemBase(), size = g_->itemSize();
  if (count() > m) return false;
  // At most 91 items fit a page (1-byte keys). Pages are checked on every
  // read from disk, so the division is a multiplication: for offsets below
  // 1024 the rounded-up reciprocal gives the exact quotient of multiples.
  const uint32_t inverse = (65536u + unsigned(size) - 1) / unsigned(size);
  // One bit per item slot. With size 22 the reciprocal is 2979: offset 44 gives index 2, and 45
  // also gives 2 but fails the multiplication back. M+1 different indexes within 0..M must be a
  // permutation.
  uint64_t seen[2] = {0, 0};
  for (int i = 0; i <= m; ++i) {
    if (slot(i) < base || slot(i) >= kBlockSize) return false;
    unsigned off = unsigned(slot(i) - base);
    unsigned idx = (off * inverse) >> 16;
    if (idx * unsigned(size) != off || idx > unsigned(m) || idx >= 128) return false;
    uint64_t bit = uint64_t(1) << (idx & 63);
    if (seen[idx >> 6] & bit) return false;
    seen[idx >> 6] |= bit;
  }
  return true;
}

void Page::insertAt(int i, uint32_t child, uint32_t recno, const uint8_t* key) {
  const int k = count();
  // The slot just past the last child is unused and takes the new item. With k = 2 and i = 1,
  // offsets a b c d become a d b c.
  uint16_t freeSlot = slot(k + 1);
  for (int j = k + 1; j > i; --j) setSlot(j, slot(j - 1));
  setSlot(i, freeSlot);
  setChild(i, child);
  setEntry(i, recno, key);
  setCount(k + 1);
}

void Page::removeAt(int i) {
  const int k = count();
  if (i < 0 || i >= k) return;
  uint16_t gone = slot(i);
  for (int j = i; j < k; ++j) setSlot(j, slot(j + 1));
  // The freed slot goes right behind the new last child, where the next insertAt() or append()
  // looks for it.
  setSlot(k, gone);
  setCount(k - 1);
}

}  // namespace ntx
