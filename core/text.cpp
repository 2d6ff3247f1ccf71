/*
 * Text and number conversions behind the procedures' functions. Numbers become text through
 * roundHalfAway() and the STR() that takes a double, which fills the field with stars when the
 * number does not fit. TRANSFORM() splits a picture into functions and template and hands numbers
 * and texts to their own helpers; the number helper lays the output of STR() over the template.
 * VAL() goes the other way and records the width and decimals it read, so that STR() can print the
 * number in the same shape. Letters are handled as single bytes.
 */
#include "core/text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>


double roundHalfAway(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  double p = std::pow(10.0, decimals);
  double ax = std::fabs(v * p);
  // Beyond 2^52 a double has no fraction left to round.
  if (ax >= 4503599627370496.0) return v;
  // The magnitude is rounded and the sign put back at the end, so halves move away from zero: -2.5
  // gives -3 with no decimals.
  double whole = std::floor(ax);
  // A few ulps of slack decide the half, so that 2.675 (stored as 2.67499...)
  // still rounds up as a decimal reader of the number expects. Above 2^47 a
  // few ulps would reach past the half, so the slack stays below 1/64: it only
  // ever moves the decision at the half, never a whole number.
  double slack = std::min(ax * 16 * DBL_EPSILON, 1.0 / 64);
  // 1.005 to 2 decimals scales to 100.49999999999999; the slack lets that pass as a half, giving
  // 101 and so 1.01.
  double r = (ax - whole) >= 0.5 - slack ? whole + 1 : whole;
  if (r == 0) return 0.0;  // no "-0"
  return std::copysign(r, v) / p;
}

std::string STR(double n, int width, int decimals) {
  if (width < 1) width = 1;
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(n)) return std::string(size_t(width), '*');
  double r = roundHalfAway(n, decimals);
  char buf[400];
  int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
  // The length includes sign, point and decimals: 1234.5 with width 5 and one decimal needs 6
  // places and gives five stars.
  if (len < 0 || len > width) return std::string(size_t(width), '*');
  return std::string(size_t(width - len), ' ') + buf;
}

std::string STR(const Value& n) {
  int dec = n.decimals();
  int width = n.width();
  // A negative width means the value carries none. It then gets 10 places before the point: 12
  // prints 10 wide without decimals, 12.5 prints as 12.50 in 13.
  if (width < 0) {
    double v = n.num();
    bool whole = std::floor(v) == v && std::fabs(v) < 1e15;
    if (dec < 0) dec = whole ? 0 : 2;
    width = 10;
  }
  if (dec < 0) dec = 0;
  // The width of a value covers only the part before the point, so the point and decimals are
  // added: width 5 with 2 decimals prints 8 wide.
  return STR(n.num(), dec > 0 ? width + dec + 1 : width, dec);
}

std::string STR(const Value& n, int width) { return STR(n.num(), width, 0); }

std::string STR(const Value& n, int width, int decimals) { return STR(n.num(), width, decimals); }

Value VAL(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  size_t start = i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) { neg = s[i] == '-'; ++i; }
  double v = 0;
  int intDigits = 0, decDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') { v = v * 10 + (s[i] - '0'); ++i; ++intDigits; }
  bool point = false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    ++i;
    double scale = 0.1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { v += (s[i] - '0') * scale; scale /= 10; ++i; ++decDigits; }
  }
  // Text without a leading number, such as "abc" or a lone "-", gives 0.
  if (intDigits == 0 && decDigits == 0) return Value::number(0, 10, 0);
  if (neg) v = -v;
  // The sign counts as part of the width, the point and decimals do not: "-12.50" gives width 3
  // and 2 decimals.
  int width = int(i - start) - (point ? decDigits + 1 : 0);
  if (width < 1) width = 1;
  // Adding up tenths and hundredths gathers small binary errors; rounding to the digits read
  // removes them.
  if (decDigits > 0) return Value::number(roundHalfAway(v, decDigits), width, decDigits);
  return Value::number(v, std::max(width, 10), 0);
}

namespace {
bool isDigitSlot(char c) { return c == '9' || c == '#'; }

std::string transformNumber(double n, std::string_view fn, std::string_view tmpl) {
  bool zeroBlank = fn.find('Z') != std::string_view::npos || fn.find('z') != std::string_view::npos;
  if (tmpl.empty()) {
    Value v(n);
    std::string s = STR(v);
    if (zeroBlank && n == 0) return std::string(s.size(), ' ');
    return s;
  }
  if (zeroBlank && n == 0) return std::string(tmpl.size(), ' ');
  // Width of the number as printed: digit slots plus the point.
  int digitsBefore = 0, digitsAfter = 0;
  bool afterPoint = false;
  for (char c : tmpl) {
    if (c == '.') { afterPoint = true; continue; }
    if (isDigitSlot(c)) (afterPoint ? digitsAfter : digitsBefore)++;
  }
  // A point with no digit slots after it ("999.") prints the whole number
  // and shows the point behind it; the print itself then has no point.
  bool printedPoint = afterPoint && digitsAfter > 0;
  int width = digitsBefore + (printedPoint ? 1 + digitsAfter : 0);
  // The width equals the number of slots, so each printed character falls on one slot: 1234.5 in
  // "99,999.99" prints as " 1234.50" and comes out as " 1,234.50".
  std::string printed = STR(n, width, digitsAfter);
  bool overflow = printed.find('*') != std::string::npos;
  std::string out;
  out.reserve(tmpl.size());
  size_t p = 0;  // next character of `printed`
  for (size_t i = 0; i < tmpl.size(); ++i) {
    char c = tmpl[i];
    if (isDigitSlot(c)) {
      // On overflow the digit slots show stars and the point stays: 1000 in "99.9" gives "**.*".
      out += overflow ? '*' : (p < printed.size() ? printed[p] : ' ');
      ++p;
    } else if (c == '.' && afterPoint) {
      out += '.';
      // The print has its own point here, which must be stepped over to keep slots and digits
      // aligned.
      if (printedPoint) ++p;
    } else if (c == ',') {
      // A comma shows only between digits.
      bool digitBefore = !out.empty() && out.back() >= '0' && out.back() <= '9';
      out += digitBefore ? ',' : ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string transformText(const std::string& s, std::string_view fn, std::string_view tmpl) {
  bool upper = fn.find('!') != std::string_view::npos;
  std::string out;
  if (tmpl.empty()) {
    out = upper ? UPPER(s) : s;
    return out;
  }
  size_t p = 0;
  for (char c : tmpl) {
    switch (c) {
      case '!': out += p < s.size() ? UPPER(std::string(1, s[p])) : " "; ++p; break;
      case 'X': case '9': case 'A': case 'N': case '#': case 'L': case 'Y':
        out += p < s.size() ? (upper ? UPPER(std::string(1, s[p]))[0] : s[p]) : ' ';
        ++p;
        break;
      default:
        out += c;
        // A literal replaces the character at its place instead of pushing it on: "ABCDE" with
        // "XX-XX" gives "AB-DE".
        ++p;
        break;
    }
  }
  return out;
}
}  // namespace

std::string TRANSFORM(const Value& v, std::string_view picture) {
  std::string_view fn, tmpl = picture;
  if (!picture.empty() && picture[0] == '@') {
    size_t sp = picture.find(' ');
    // "@Z 999.99" splits into the function "Z" and the template "999.99"; without a blank
    // everything after the @ is functions and the template is empty.
    fn = picture.substr(1, sp == std::string_view::npos ? std::string_view::npos : sp - 1);
    tmpl = sp == std::string_view::npos ? std::string_view() : picture.substr(sp + 1);
  }
  switch (v.type()) {
    case Value::Type::Number: return transformNumber(v.num(), fn, tmpl);
    case Value::Type::Char: return transformText(v.str(), fn, tmpl);
    case Value::Type::Logical: return v.log() ? "T" : "F";
    case Value::Type::Date: {
      int y, m, d;
      v.date().toYmd(y, m, d);
      if (v.date().empty()) return "  /  /  ";
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
      return buf;
    }
    default: return "";
  }
}

bool emptyText(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

bool EMPTY(const Value& v) {
  switch (v.type()) {
    case Value::Type::Nil: return true;
    case Value::Type::Char: return emptyText(v.str());
    case Value::Type::Number: return v.num() == 0;
    case Value::Type::Date: return v.date().empty();
    case Value::Type::Logical: return !v.log();
    case Value::Type::Array: return v.arr().empty();
  }
  return true;
}

std::string UPPER(std::string_view s) {
  std::string r(s);
  // Only a to z change, whatever the locale; other bytes pass untouched.
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

std::string LOWER(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

std::string SUBSTR(std::string_view s, long start) {
  long n = long(s.size());
  // A negative start counts from the end: -2 in "ABCDE" becomes 4 and gives "DE". A start still
  // below 1 is then raised to 1.
  if (start < 0) start = n + start + 1;
  if (start < 1) start = 1;
  if (start > n) return "";
  return std::string(s.substr(size_t(start - 1)));
}

std::string SUBSTR(std::string_view s, long start, long count) {
  std::string tail = SUBSTR(s, start);
  if (count <= 0) return "";
  // Only ever shortens, so a count past the end gives what is left, without padding.
  if (size_t(count) < tail.size()) tail.resize(size_t(count));
  return tail;
}

size_t LEN(std::string_view s) { return s.size(); }

std::string SPACE(long n) { return n > 0 ? std::string(size_t(n), ' ') : std::string(); }

std::string TRIM(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

std::string LTRIM(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return std::string(s.substr(b));
}

std::string ALLTRIM(std::string_view s) { return LTRIM(TRIM(s)); }

std::string PADR(std::string_view s, size_t n, char fill) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, fill);
  return r;
}

std::string PADL(std::string_view s, size_t n, char fill) {
  // Text that is too long keeps its left end, as in PADR(): "ABCDE" to 3 gives "ABC".
  if (s.size() >= n) return std::string(s.substr(0, n));
  return std::string(n - s.size(), fill) + std::string(s);
}

long AT(std::string_view needle, std::string_view hay) {
  if (needle.empty()) return 0;
  size_t p = hay.find(needle);
  // Positions count from 1, which leaves 0 free for "not found".
  return p == std::string_view::npos ? 0 : long(p + 1);
}

std::string REPLICATE(std::string_view s, long n) {
  std::string r;
  for (long i = 0; i < n; ++i) r += s;
  return r;
}

bool textEquals(std::string_view a, std::string_view b, bool exact) {
  if (exact) return TRIM(a) == TRIM(b);
  // Without `exact` it is enough that `a` begins with `b`, so the order of the arguments matters:
  // "SMITH" equals "SM", but "SM" does not equal "SMITH". An empty `b` matches everything.
  if (b.empty()) return true;
  if (a.size() < b.size()) return false;
  return a.compare(0, b.size(), b) == 0;  // char_traits<char> compares as unsigned char
}

std::string outputText(const Value& v) {
  switch (v.type()) {
    case Value::Type::Nil: return "NIL";
    case Value::Type::Char: return v.str();
    case Value::Type::Number: return STR(v);
    // The empty picture has no effect on a date, which prints as month, day and two-digit year.
    case Value::Type::Date: return TRANSFORM(v, "");
    case Value::Type::Logical: return v.log() ? ".T." : ".F.";
    case Value::Type::Array: return "{ ... }";
  }
  return "";
}
