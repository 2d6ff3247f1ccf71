/*
 * Converts dates between calendar fields, eight-digit text and a day number, and gives the dynamic
 * value its accessors and identity test. Text goes through fromDtos into fromYmd, which checks the
 * fields before computing the day number; dtos goes back through toYmd. Day number 0 means the
 * empty date throughout.
 */
#include "core/value.h"

#include <cstdio>

namespace {
// Days from the civil calendar, valid for the whole proleptic Gregorian range
// the tables can hold (years 0..9999).
int32_t julianFromYmd(int y, int m, int d) {
  // Counts years from March, so a leap day falls last: 1 January 2000 gives a = 1, yy = 6799, mm =
  // 10 and day 2451545.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}
const std::string kEmpty;
}  // namespace

Date Date::fromYmd(int y, int m, int d) {
  // The month test must precede daysInMonth, which indexes its table with m - 1.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return {};
  return Date{julianFromYmd(y, m, d)};
}

Date Date::fromDtos(std::string_view s) {
  // Bytes after the eighth are ignored.
  if (s.size() < 8) return {};
  int v[3] = {0, 0, 0};
  const int lens[3] = {4, 2, 2};
  size_t p = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < lens[i]; ++k, ++p) {
      char c = s[p];
      if (c < '0' || c > '9') return {};
      v[i] = v[i] * 10 + (c - '0');
    }
  }
  return fromYmd(v[0], v[1], v[2]);
}

void Date::toYmd(int& y, int& m, int& d) const {
  if (julian == 0) { y = m = d = 0; return; }
  int a = julian + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

std::string Date::dtos() const {
  if (julian == 0) return std::string(8, ' ');
  int y, m, d;
  toYmd(y, m, d);
  char buf[16];
  snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

Value Value::number(double d, int width, int decimals) {
  Value v(d);
  v.width_ = width;
  v.dec_ = decimals;
  return v;
}

char Value::typeLetter() const {
  switch (type_) {
    case Type::Nil: return 'U';
    case Type::Char: return 'C';
    case Type::Number: return 'N';
    case Type::Date: return 'D';
    case Type::Logical: return 'L';
    case Type::Array: return 'A';
  }
  return 'U';
}

const std::string& Value::str() const { return type_ == Type::Char ? str_ : kEmpty; }

std::string& Value::strRef() {
  // Replacing the whole value also resets its width and decimals to -1.
  if (type_ != Type::Char) {
    *this = Value(std::string());
  }
  return str_;
}

Array& Value::arr() {
  // A non-array gets a fresh array, so copies made earlier don't share it.
  if (type_ != Type::Array) *this = Value(Array{});
  return *arr_;
}

const Array& Value::arr() const {
  static const Array empty;
  return type_ == Type::Array ? *arr_ : empty;
}

// Width and decimals don't count; arrays match only when they share storage, so equal elements
// aren't enough.
bool Value::same(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::Nil: return true;
    case Type::Char: return str_ == o.str_;
    case Type::Number: return num_ == o.num_;
    case Type::Date: return date_ == o.date_;
    case Type::Logical: return log_ == o.log_;
    case Type::Array: return arr_ == o.arr_;
  }
  return false;
}
