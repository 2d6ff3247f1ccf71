// The DBF driver's field values: from record bytes to values and back.
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core_runtime.h"
#include "core/text.h"
#include "storage/dbf_area.h"
#include "storage/dbf_format.h"

namespace {

double parseNumber(const uint8_t* p, uint32_t len) {
  const char* b = reinterpret_cast<const char*>(p);
  const char* e = b + len;
  while (b < e && (*b == ' ' || *b == '\0')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\0')) --e;
  if (b < e && *b == '+') ++b;
  double d = 0;
  if (b >= e || std::from_chars(b, e, d).ec != std::errc()) return 0;
  return std::isfinite(d) ? d : 0;
}

// Rounding half away from zero. Past 2^47 a whole number is already exact at
// any scale that fits a field, and adding rounding slack there would move it.
double roundField(double v, int dec) {
  if (dec > 15) return v;  // beyond a double's digits
  double p = std::pow(10.0, dec);
  if (std::fabs(v * p) >= 140737488355328.0) return std::round(v * p) / p;
  return roundHalfAway(v, dec);
}

// Decimal text of `v` with `dec` places, rounded half away from zero; false
// when it does not fit in `len` characters.
bool formatNumber(double v, uint32_t len, uint32_t dec, std::string& out) {
  if (!std::isfinite(v)) return false;
  double r = roundField(v, int(dec));
  if (r == 0) r = 0;  // no "-0"
  int need = std::snprintf(nullptr, 0, "%.*f", int(dec), r);
  if (need < 0 || uint32_t(need) > len) return false;
  std::string text(size_t(need) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", int(dec), r);
  text.pop_back();
  out.assign(len - text.size(), ' ');
  out += text;
  return true;
}

// Bytes a whole number needs in a binary integer field.
int bytesNeeded(int64_t v) {
  if (v >= -128 && v <= 127) return 1;
  if (v >= -32768 && v <= 32767) return 2;
  if (v >= -(int64_t(1) << 23) && v < (int64_t(1) << 23)) return 3;
  if (v >= INT32_MIN && v <= INT32_MAX) return 4;
  return 8;
}

}  // namespace

bool DbfArea::getValueLength(int i, uint32_t& out) {
  if (i < 1 || size_t(i) > fields_.size()) return unsupported("getValueLength");
  out = fields_[size_t(i) - 1].length;
  return true;
}

bool DbfArea::getValue(int i, Value& out) {
  if (i < 1 || size_t(i) > fields_.size()) {
    out = Value();
    return unsupported("getValue");
  }
  if (!valid_ && !readRecord()) {
    out = Value();
    return false;
  }
  const FieldInfo& f = fields_[size_t(i) - 1];
  const uint8_t* p = rec_.data() + f.offset;
  switch (f.type) {
    case 'C':
      out = Value(std::string(reinterpret_cast<const char*>(p), f.length));
      return true;
    case 'N': {
      int width = f.decimals > 0 ? int(f.length) - int(f.decimals) - 1 : int(f.length);
      out = Value::number(parseNumber(p, f.length), width > 0 ? width : 1, int(f.decimals));
      return true;
    }
    case 'D':
      if (f.length == 3)
        out = Value(Date{int32_t(p[0] | (p[1] << 8) | (p[2] << 16))});
      else
        out = Value(Date::fromDtos(std::string_view(reinterpret_cast<const char*>(p), 8)));
      return true;
    case 'L':
      out = Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
      return true;
    case 'I':
      out = Value::number(double(dbf::getInt(p, int(f.length))), f.length == 8 ? 20 : 10, 0);
      return true;
    case 'B':
      out = Value::number(dbf::getDouble(p), 20, int(f.decimals));
      return true;
    case 'M':
      return getMemo(i, out);
    default:
      out = Value();
      report(EG_DATATYPE, EDB_DATATYPE, {}, 0, false, false, f.name);
      return false;
  }
}

bool DbfArea::putText(int i, std::string_view s) {
  if (i < 1 || size_t(i) > fields_.size() || fields_[size_t(i) - 1].type != 'C')
    return putValue(i, Value(std::string(s)));
  if (!valid_ && !readRecord()) return false;
  if (!positioned_) return true;
  if (!changed_ && !goHot()) return false;
  const FieldInfo& f = fields_[size_t(i) - 1];
  uint8_t* p = rec_.data() + f.offset;
  size_t n = std::min<size_t>(s.size(), f.length);
  std::memcpy(p, s.data(), n);
  std::memset(p + n, ' ', f.length - n);
  rec_[0] = deleted_ ? '*' : ' ';
  enciphered_ = false;
  return true;
}

namespace {

enum class Encoded { Ok, TypeError, WidthError };

// Numeric fields also take dates (their day number) and one-character
// texts (the character's code); the system never stores either there.
bool numericOf(const Value& v, double& out) {
  if (v.isNumber()) out = v.num();
  else if (v.isDate()) out = v.date().julian;
  else if (v.isChar() && v.str().size() == 1) out = uint8_t(v.str()[0]);
  else return false;
  return true;
}

// Writes `v` into the bytes `p` of a field that is not a memo. A number too
// wide for an N field leaves the field filled with '*'.
Encoded encodeField(const FieldInfo& f, const Value& v, uint8_t* p) {
  double d = 0;
  switch (f.type) {
    case 'C': {
      if (!v.isChar()) return Encoded::TypeError;
      const std::string& s = v.str();
      size_t n = std::min<size_t>(s.size(), f.length);
      std::memcpy(p, s.data(), n);
      std::memset(p + n, ' ', f.length - n);
      return Encoded::Ok;
    }
    case 'N': {
      if (!numericOf(v, d)) return Encoded::TypeError;
      std::string text;
      if (!formatNumber(d, f.length, f.decimals, text)) {
        std::memset(p, '*', f.length);
        return Encoded::WidthError;
      }
      std::memcpy(p, text.data(), f.length);
      return Encoded::Ok;
    }
    case 'D': {
      if (!v.isDate()) return Encoded::TypeError;
      if (f.length == 3) {
        int32_t j = v.date().julian;
        p[0] = uint8_t(j);
        p[1] = uint8_t(j >> 8);
        p[2] = uint8_t(j >> 16);
      } else {
        std::string s = v.date().dtos();
        std::memcpy(p, s.data(), 8);
      }
      return Encoded::Ok;
    }
    case 'L':
      if (!v.isLogical()) return Encoded::TypeError;
      p[0] = v.log() ? 'T' : 'F';
      return Encoded::Ok;
    case 'I': {
      if (!numericOf(v, d)) return Encoded::TypeError;
      d = std::round(d);
      if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return Encoded::WidthError;
      int64_t w = int64_t(d);
      if (bytesNeeded(w) > int(f.length)) return Encoded::WidthError;
      dbf::putInt(p, int(f.length), w);
      return Encoded::Ok;
    }
    case 'B':
      if (!numericOf(v, d)) return Encoded::TypeError;
      dbf::putDouble(p, d);
      return Encoded::Ok;
    default:
      return Encoded::TypeError;
  }
}

}  // namespace

bool DbfArea::putValue(int i, const Value& v) {
  if (i < 1 || size_t(i) > fields_.size()) return unsupported("putValue");
  if (!valid_ && !readRecord()) return false;
  // Assignments on the phantom record are dropped without a word.
  if (!positioned_) return true;
  if (!changed_ && !goHot()) return false;

  const FieldInfo& f = fields_[size_t(i) - 1];
  // The descriptors were checked against the record length when read.
  assert(size_t(f.offset) + f.length <= rec_.size());
  if (f.type == 'M') {
    if (!putMemo(i, v)) return false;
  } else {
    switch (encodeField(f, v, rec_.data() + f.offset)) {
      case Encoded::Ok:
        break;
      case Encoded::TypeError:
        report(EG_DATATYPE, EDB_DATATYPE, {}, 0, false, true, f.name);
        return false;
      case Encoded::WidthError:
        report(EG_DATAWIDTH, EDB_DATAWIDTH, {}, 0, false, true, f.name);
        return false;
    }
  }
  rec_[0] = deleted_ ? '*' : ' ';
  enciphered_ = false;
  return true;
}
