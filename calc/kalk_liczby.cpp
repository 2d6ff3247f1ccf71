/*
 * Converts between number strings, doubles and grouped display text. Operands stay text until
 * _WYNIK reads them with VAL, and its result passes through _STRYJ to become an operand again.
 * _TRANS and _TR only format for display and do not change the operand.
 */
#include "calc/kalk_liczby.h"

#include "console/console.h"
#include "core/text.h"
#include "runtime/runtime.h"

namespace {

// Digit groups of the display: 18 places before the point for a whole
// number, 15 when a point is shown, and after the point as many places as
// the operand has decimals, grouped the same way.
constexpr std::string_view kGrupy = "999 999 999 999 999";

std::string obrazek(std::string_view t) {
  size_t kropka = t.find('.');
  if (kropka == std::string_view::npos) return "999 999 999 999 999 999";
  std::string pic = std::string(kGrupy) + ".";
  size_t d = t.size() - kropka - 1;
  // Adds one separator for each full group already passed: 4 decimals take 4 + 1 = 5 characters,
  // "999 9", while 3 take just "999".
  if (d > 0) pic += SUBSTR(kGrupy, 1, long(d + (d - 1) / 3));
  return pic;
}

}  // namespace

std::string zeroLiczba() { return std::string(kLiczba - 1, ' ') + "0"; }

bool zerowa(std::string_view x) { return VAL(x).num() == 0; }

std::string wRzadzie(std::string_view text) {
  if (text.size() >= size_t(kLiczba)) return std::string(text);
  return PADL(text, kLiczba);
}

std::string _TRANS(std::string_view x) {
  // Caught before VAL, which would read the overflow text as zero and show 0.
  if (x.find('*') != std::string_view::npos) return "*** *** *** *** ***";
  std::string t = ALLTRIM(x);
  return wRzadzie(ALLTRIM(TRANSFORM(Value(VAL(t).num()), obrazek(t))));
}

std::string _TR(std::string_view x) { return _TRANS(x).substr(0, kLiczba); }

std::string _STRYJ(std::string_view printed) {
  std::string s = TRIM(printed);
  // Zeros are stripped only behind a point: "12.500000" becomes "12.5" and "3.000000" becomes "3",
  // but "100" keeps its zeros.
  if (s.find('*') == std::string::npos && s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return wRzadzie(s);
}

std::string _WYNIK(Runtime& rt, std::string_view a, std::string_view b, char op) {
  double x = VAL(a).num(), y = VAL(b).num();
  double v = 0;
  switch (op) {
    case '+': v = x + y; break;
    case '-': v = x - y; break;
    case '*': v = x * y; break;
    case '/': v = y == 0 ? 0 : x / y; break;
    default: break;
  }
  // Width 19 with 6 decimals leaves 12 places before the point, sign included; a wider value comes
  // back as "*". 10 / 4 prints as 2.500000 and _STRYJ makes it 2.5.
  std::string s = STR(roundHalfAway(v, 6), kLiczba, 6);
  if (s.find('*') != std::string::npos) BELL(rt);
  return _STRYJ(s);
}
