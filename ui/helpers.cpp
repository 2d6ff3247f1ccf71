/*
 * Blank-tolerant file lookup and two-digit number text.
 */
#include "ui/helpers.h"

#include "core/text.h"
#include "runtime/runtime.h"

std::string USUN_SPACJE(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool FILE_X(Runtime& rt, std::string_view name) {
  std::string n = USUN_SPACJE(name);
  return rt.files.exists(UPPER(n)) || rt.files.exists(LOWER(n));
}

std::string STR2(double n) {
  if (n == 0 || n > 99) return "00";
  std::string s = STR(n, 2, 0);
  // STR(5, 2, 0) gives " 5", which becomes "05"; -5 fills both places and stays "-5".
  if (!s.empty() && s[0] == ' ') s = "0" + STR(n, 1, 0);
  return s;
}
