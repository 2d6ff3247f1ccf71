// Key bytes and key comparison of index files.
//
// A key is a fixed-length byte string made from the key expression's value:
//   C  the text padded with blanks to the key length, or cut at it
//   N  right-aligned decimal text of the key length with the decimals,
//      leading blanks as "0"; a negative number has its "-" turned into "0"
//      and then every digit byte b into 92 - b, so that negatives sort before
//      positives and in reverse among themselves
//   D  YYYYMMDD
//   L  "T" or "F"
// Keys compare as unsigned bytes (no collation table).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/value.h"

namespace ntx {

struct KeyDesc {
  char type = 'C';  // 'C', 'N', 'D' or 'L'
  int length = 0;
  int decimals = 0;
};

// The key type and length that a value gives (the key expression evaluated
// on a blank record). Answers false when the value is of no indexable type
// (report 33/1026) and sets `desc.length` to 0 for a zero-length value
// (report 34/1026); both are the caller's to report.
bool keyDescOf(const Value& v, KeyDesc& desc);

std::string keyFromText(std::string_view s, int length);
std::string keyFromNumber(double n, int length, int decimals);
std::string keyFromDate(const Date& d);
std::string keyFromLogical(bool b);

// The key bytes of a value for an order of that description. A value of
// another type than the order's gives blanks of the key length.
std::string keyFromValue(const Value& v, const KeyDesc& desc);

// The bytes to search for: for C the value's text cut to the key length (a
// partial key), for the other types the full key.
std::string searchKey(const Value& v, const KeyDesc& desc);

// -1, 0 or 1 as the first n bytes of a and b compare as unsigned bytes: eight
// at a time, as big-endian words, whose order is the bytes' order.
inline int compareBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

// Compares a search value (or a key) `a` with a stored key `b`: their first
// min(len) bytes as unsigned bytes; on a tie, for C a longer `a` is greater
// and a shorter one equal, or smaller when `exact`; for other types shorter
// is smaller and longer greater. `descending` reverses the sign.
// Inline: a seek compares a few dozen times, and a call per comparison
// (with the library's memcmp for 10 to 20 bytes) was a fifth of its cost.
inline int compareKeys(std::string_view a, std::string_view b, bool exact, bool typeC, bool descending) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int r = compareBytes(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()), n);
  if (r == 0 && a.size() != b.size()) {
    if (a.size() > b.size()) r = 1;
    else r = (typeC && !exact) ? 0 : -1;
  }
  return descending ? -r : r;
}

}  // namespace ntx
