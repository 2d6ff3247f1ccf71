// The calculator's numbers. An operand or a result is a 19-character string,
// right-aligned with leading blanks: digits, at most one point, perhaps a
// leading "-"; a result too large to print is 19 "*". Keeping the operands as
// the text the user typed is what lets "0." and "12.50" show as typed.
#pragma once

#include <string>
#include <string_view>

class Runtime;

inline constexpr int kLiczba = 19;  // width of a number string

// Zero: 18 blanks and "0".
std::string zeroLiczba();
// Whether a number string's value is zero ("0", "0.", "0.00", and the
// overflow text, whose value reads as zero, all are).
bool zerowa(std::string_view x);
// A text right-aligned in 19 columns (longer texts stay whole).
std::string wRzadzie(std::string_view text);

// _TRANS: the display text of a number string, digits grouped in threes on
// both sides of the point, right-aligned in 19 columns. It may come out
// longer than 19 characters; such an operand is too wide to be typed.
std::string _TRANS(std::string_view x);
// _TR: what the display shows, the first 19 characters of _TRANS.
std::string _TR(std::string_view x);

// _STRYJ: a result printed with 6 decimals, with the decimals' trailing zeros
// taken off (and the point when nothing is left behind it), right-aligned in
// 19 columns. "*" texts stay as they are.
std::string _STRYJ(std::string_view printed);
// _WYNIK: a op b, rounded to 6 decimals, as a number string. Division by
// zero and an unknown operator give 0. A value that does not fit prints as
// 19 "*" and rings the bell.
std::string _WYNIK(Runtime& rt, std::string_view a, std::string_view b, char op);
