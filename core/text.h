// Number and text functions that the procedures use, with the semantics of the
// text-mode runtime they were written for.
#pragma once

#include <string>
#include <string_view>

#include "core/value.h"

// Number to text: right-aligned in `width`, `decimals` places, rounded half
// away from zero, "-" directly before the first digit; "*" in every place
// when it does not fit. STR(n) without a width uses the number's own width
// and decimals (10 and 0 for whole numbers without them, else the decimals
// of the value's source).
std::string STR(double n, int width, int decimals = 0);
std::string STR(const Value& n);
std::string STR(const Value& n, int width);
std::string STR(const Value& n, int width, int decimals);

// VAL: the number at the start of the text after leading blanks (sign, digits,
// one point); 0 when there is none. Width and decimals follow the text.
Value VAL(std::string_view s);

// TRANSFORM with the pictures the system uses: "@Z" (zero as blanks), "@!"
// and "!" (capitals), digit pictures made of "9", "#", ".", ",", blanks and
// other literal characters; texts with "X", "9", "!" templates.
std::string TRANSFORM(const Value& v, std::string_view picture);

// Empty text: only blanks, tabs, CR and LF. Numbers: 0; dates: empty;
// logicals: false; nil: true; arrays: no elements.
bool EMPTY(const Value& v);
bool emptyText(std::string_view s);

std::string UPPER(std::string_view s);  // letters a-z only
std::string LOWER(std::string_view s);
// SUBSTR with 1-based start; a start of 0 counts as 1, a negative start counts
// from the end; a start past the end gives "".
std::string SUBSTR(std::string_view s, long start);
std::string SUBSTR(std::string_view s, long start, long count);
size_t LEN(std::string_view s);
std::string SPACE(long n);
std::string ALLTRIM(std::string_view s);  // blanks only, as TRIM does
std::string TRIM(std::string_view s);     // trailing blanks
std::string LTRIM(std::string_view s);    // leading blanks
std::string PADR(std::string_view s, size_t n, char fill = ' ');
std::string PADL(std::string_view s, size_t n, char fill = ' ');
long AT(std::string_view needle, std::string_view hay);  // 1-based, 0 if absent
std::string REPLICATE(std::string_view s, long n);

// The comparison rule for texts with exact comparison off: a = b is true when
// b is empty, or when a is at least as long as b and begins with b; bytes
// compare unsigned, no case folding. With `exact` on, trailing blanks are
// ignored on both sides and the rest must be equal.
bool textEquals(std::string_view a, std::string_view b, bool exact = false);

// Rounding half away from zero to `decimals` places.
double roundHalfAway(double v, int decimals);

// Text of a value as line output shows it: texts as they are, numbers as STR
// gives them, dates as DTOC, logicals as .T./.F., nil as NIL.
std::string outputText(const Value& v);
