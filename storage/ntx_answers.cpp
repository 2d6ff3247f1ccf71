#include "storage/ntx_answers.h"

#include <cstring>

#include "core/endian.h"

namespace ntx {

std::unique_ptr<SeekAnswers> SeekAnswers::make(uint32_t textLength, uint32_t keyLength, uint32_t payloadLength,
                                               uint32_t records, size_t maxBytes) {
  if (textLength == 0 || textLength > keyLength) return nullptr;
  // At most 7 of 10 slots used: a probe that misses (a target code the
  // mapping does not know) then stops after a few neighbouring slots.
  const size_t slots = size_t(records) * 10 / 7 + 2;
  const size_t entry = 4 + size_t(textLength) + payloadLength;
  const size_t need = slots * (entry + (keyLength - textLength));
  if (need > maxBytes) return nullptr;
  return std::unique_ptr<SeekAnswers>(new SeekAnswers(textLength, keyLength, payloadLength, slots));
}

SeekAnswers::SeekAnswers(uint32_t textLength, uint32_t keyLength, uint32_t payloadLength, size_t slots)
    : textLength_(textLength),
      restLength_(keyLength - textLength),
      payloadLength_(payloadLength),
      entrySize_(4 + size_t(textLength) + payloadLength),
      slots_(slots),
      entries_(slots * entrySize_, 0),
      rests_(slots * restLength_) {}

// Eight bytes at a time, each word multiplied in; codes that differ only in
// their last characters still land far apart, since the slot comes from the
// high half of the mixed result.
uint64_t SeekAnswers::hash(const uint8_t* text) const {
  size_t n = textLength_;
  if (n >= 8 && n <= 16) {
    // The usual warehouse and code: two words, overlapping when shorter.
    uint64_t a, b;
    std::memcpy(&a, text, 8);
    std::memcpy(&b, text + n - 8, 8);
    uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ ((b ^ n) * 0xff51afd7ed558ccdull);
    h ^= h >> 32;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 29);
  }
  uint64_t h = 0x9E3779B97F4A7C15ull ^ textLength_;
  for (; n >= 8; text += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, text, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  if (n != 0) {
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= uint64_t(text[i]) << (8 * i);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

bool SeekAnswers::holds(const uint8_t* e, const uint8_t* text) const {
  const uint8_t* held = e + 4;
  const size_t n = textLength_;
  if (n >= 8 && n <= 16) {
    // Two words that overlap where the text is shorter than sixteen bytes.
    uint64_t a, b, c, d;
    std::memcpy(&a, held, 8);
    std::memcpy(&b, text, 8);
    std::memcpy(&c, held + n - 8, 8);
    std::memcpy(&d, text + n - 8, 8);
    return ((a ^ b) | (c ^ d)) == 0;
  }
  return std::memcmp(held, text, n) == 0;
}

void SeekAnswers::prefetch(const uint8_t* text) const {
#if defined(__GNUC__) || defined(__clang__)
  const uint8_t* e = entry(home(hash(text)));
  __builtin_prefetch(e);
  __builtin_prefetch(e + entrySize_ * 2);
#else
  (void)text;
#endif
}

uint8_t* SeekAnswers::offer(const uint8_t* key, uint32_t recno) {
  if (recno == 0) return nullptr;
  const uint8_t* rest = key + textLength_;
  for (size_t slot = home(hash(key));; slot = slot + 1 == slots_ ? 0 : slot + 1) {
    uint8_t* e = entry(slot);
    uint8_t* heldRest = rests_.data() + slot * restLength_;
    if (le::get32(e) == 0) {
      // One slot always stays empty, so that every probe ends.
      if (used_ + 2 > slots_) {
        overfull_ = true;
        return nullptr;
      }
      ++used_;
      le::put32(e, recno);
      std::memcpy(e + 4, key, textLength_);
      std::memcpy(heldRest, rest, restLength_);
      return e + 4 + textLength_;
    }
    if (!holds(e, key)) continue;
    // The same leading text: the smaller rest of the key comes first in
    // the order; on a tie the earlier record, which is already held.
    if (std::memcmp(rest, heldRest, restLength_) >= 0) return nullptr;
    le::put32(e, recno);
    std::memcpy(heldRest, rest, restLength_);
    return e + 4 + textLength_;
  }
}

bool SeekAnswers::built() {
  rests_.clear();
  rests_.shrink_to_fit();
  return !overfull_;
}

const uint8_t* SeekAnswers::find(const uint8_t* text, uint32_t& recno) const {
  for (size_t slot = home(hash(text));; slot = slot + 1 == slots_ ? 0 : slot + 1) {
    const uint8_t* e = entry(slot);
    recno = le::get32(e);
    if (recno == 0) return nullptr;
    if (holds(e, text)) return e + 4 + textLength_;
  }
}

}  // namespace ntx
