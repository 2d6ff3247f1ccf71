// Value: the one dynamic type that procedures, memory variables, fields and
// settings exchange. Texts are byte strings in the data's code page (852) and
// are never re-encoded here; only the terminal layer converts for display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Value;
using Array = std::vector<Value>;

// A calendar date as a day number (Julian day); 0 is the empty date.
struct Date {
  int32_t julian = 0;
  bool empty() const { return julian == 0; }
  static Date fromYmd(int y, int m, int d);      // invalid -> empty
  static Date fromDtos(std::string_view yyyymmdd);  // "YYYYMMDD"; blanks/invalid -> empty
  void toYmd(int& y, int& m, int& d) const;      // empty -> 0,0,0
  std::string dtos() const;                      // "YYYYMMDD", 8 blanks when empty
  bool operator==(const Date&) const = default;
};

class Value {
 public:
  enum class Type { Nil, Char, Number, Date, Logical, Array };

  Value() = default;
  Value(const char* s) : type_(Type::Char), str_(s) {}
  Value(std::string s) : type_(Type::Char), str_(std::move(s)) {}
  Value(std::string_view s) : type_(Type::Char), str_(s) {}
  Value(double d) : type_(Type::Number), num_(d) {}
  Value(int i) : type_(Type::Number), num_(i), width_(10), dec_(0) {}
  Value(long i) : type_(Type::Number), num_(double(i)), width_(10), dec_(0) {}
  Value(bool b) : type_(Type::Logical), log_(b) {}
  Value(Date d) : type_(Type::Date), date_(d) {}
  Value(Array a) : type_(Type::Array), arr_(std::make_shared<Array>(std::move(a))) {}

  // A number carrying the width and decimals of the field (or picture) it came
  // from; STR() without a width uses them. As in the runtime this mirrors,
  // `width` counts the places before the point: an N(10,2) field gives
  // width 7, decimals 2, and STR() prints it in 7 + 1 + 2 = 10 places.
  static Value number(double d, int width, int decimals);

  Type type() const { return type_; }
  bool isNil() const { return type_ == Type::Nil; }
  bool isChar() const { return type_ == Type::Char; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isDate() const { return type_ == Type::Date; }
  bool isLogical() const { return type_ == Type::Logical; }
  bool isArray() const { return type_ == Type::Array; }
  // One-letter type as VALTYPE() gives it: "U", "C", "N", "D", "L", "A".
  char typeLetter() const;

  // Accessors give a neutral value when the type differs ("" / 0 / false).
  const std::string& str() const;
  std::string& strRef();  // Char only; converts a non-Char value to "" first
  double num() const { return type_ == Type::Number ? num_ : 0.0; }
  int width() const { return width_; }      // places before the point; -1 when unknown
  int decimals() const { return dec_; }     // -1 when unknown
  bool log() const { return type_ == Type::Logical && log_; }
  Date date() const { return type_ == Type::Date ? date_ : Date{}; }
  Array& arr();              // Array only; shared between copies, as arrays are references
  const Array& arr() const;

  // Strict identity of type and content (not the text comparison rule).
  bool same(const Value& o) const;

 private:
  Type type_ = Type::Nil;
  std::string str_;
  double num_ = 0.0;
  int width_ = -1;
  int dec_ = -1;
  bool log_ = false;
  Date date_{};
  std::shared_ptr<Array> arr_;
};
