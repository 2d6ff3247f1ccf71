/*
 * Turns values into key bytes whose plain byte order is the order of the values. keyDescOf() fixes
 * type and length from a sample value, and keyFromValue() then brings every key to exactly that
 * length. searchKey() differs for character values alone, which it leaves unpadded.
 */
#include "storage/ntx_keys.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "storage/ntx_format.h"

namespace ntx {

bool keyDescOf(const Value& v, KeyDesc& desc) {
  desc = KeyDesc{};
  switch (v.type()) {
    case Value::Type::Char:
      desc.type = 'C';
      // An empty text gives length 0, for which maxKeysFor() answers 0.
      desc.length = int(std::min<size_t>(v.str().size(), kMaxKeyLength));
      return true;
    case Value::Type::Number: {
      int width = v.width() >= 0 ? v.width() : 10;
      int dec = v.decimals() > 0 ? v.decimals() : 0;
      desc.type = 'N';
      desc.decimals = dec;
      // Width counts the places before the decimal point here, so width 10 with 2 decimals gives
      // 10 + 3 = 13.
      desc.length = std::min(width + (dec > 0 ? dec + 1 : 0), kMaxKeyLength);
      return true;
    }
    case Value::Type::Date:
      desc.type = 'D';
      desc.length = 8;
      return true;
    case Value::Type::Logical:
      desc.type = 'L';
      desc.length = 1;
      return true;
    default:
      return false;
  }
}

std::string keyFromText(std::string_view s, int length) {
  std::string k(s.substr(0, size_t(length)));
  k.resize(size_t(length), ' ');
  return k;
}

std::string keyFromNumber(double n, int length, int decimals) {
  std::string s = STR(n, length, decimals);
  s.resize(size_t(length), ' ');
  bool negative = s.find('-') != std::string::npos;
  for (char& c : s) {
    if (c == ' ' || c == '-') c = '0';
  }
  if (negative) {
    for (char& c : s) {
      // Digits are mirrored so that larger negative amounts sort first: "005" from -5 becomes
      // ",,'" and "004" from -4 becomes ",,(". Both sort below any key starting with a digit,
      // because '0' itself turns into ','.
      if (c >= '0' && c <= '9') c = char(92 - c);
    }
  }
  return s;
}

std::string keyFromDate(const Date& d) { return d.dtos(); }

std::string keyFromLogical(bool b) { return b ? "T" : "F"; }

std::string keyFromValue(const Value& v, const KeyDesc& desc) {
  std::string k;
  switch (desc.type) {
    case 'C':
      if (v.isChar()) return keyFromText(v.str(), desc.length);
      break;
    case 'N':
      if (v.isNumber()) k = keyFromNumber(v.num(), desc.length, desc.decimals);
      break;
    case 'D':
      if (v.isDate()) k = keyFromDate(v.date());
      break;
    case 'L':
      if (v.isLogical()) k = keyFromLogical(v.log());
      break;
  }
  // A value whose type does not match the description leaves `k` empty and so yields a key of
  // blanks.
  return keyFromText(k, desc.length);
}

std::string searchKey(const Value& v, const KeyDesc& desc) {
  if (desc.type == 'C' && v.isChar()) return v.str().substr(0, size_t(desc.length));
  return keyFromValue(v, desc);
}

}  // namespace ntx
