// Escape sequences and overstrike pairs of the graphic printer path.
//
// Sequences (after the escape byte): a code of one byte when the byte after
// it is a digit ("(10U"), else of two bytes ("(s3B", "&l0O"); then a run of
// decimal digits, the number (none = 0); then one terminator byte. Known
// (code, terminator) pairs, compared exactly:
//
//   "&l" O   landscape flag := number = 1 (the started document stays portrait)
//   "&d" D   underline on for 1, off otherwise       "&d" @  underline off
//   "&k" *   nothing                                 "("  U  nothing (symbol set)
//   "(s" P   nothing (spacing)    "(s" H  pitch      "(s" V  point size
//   "(s" S   italic for 1         "(s" B  weight = number x 200
//   "(s" T   nothing (typeface)   "(s" Q  nothing (quality)
#include "print/w32typefile.h"

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

int64_t ESCREAD(W32Print& p) {
  int64_t pos = p.nact + 1;
  const int64_t len = int64_t(p.stream.size());
  auto take = [&](int64_t from, int64_t n) {
    std::string s;
    for (int64_t i = from; i < from + n && i <= len; ++i) s += char(p.at(i));
    return s;
  };
  if (isDigit(p.at(pos + 1))) {
    p.acode.code = take(pos, 1);
    pos += 1;
  } else {
    p.acode.code = take(pos, 2);
    pos += 2;
  }
  long number = 0;
  while (pos <= len && isDigit(p.at(pos))) {
    // Sequences carry small numbers; a run of digits is not allowed to
    // overflow into nonsense.
    if (number < 100000000) number = number * 10 + (p.at(pos) - '0');
    ++pos;
  }
  p.acode.number = number;
  p.acode.terminator = take(pos, 1);
  return pos;
}

bool ESCDECODE(W32Print& p) {
  const std::string& code = p.acode.code;
  const std::string& term = p.acode.terminator;
  const long n = p.acode.number;
  if (term.empty()) return false;
  os::PrinterDevice& prn = p.printer;
  if (code == "&l") {
    if (term != "O") return false;
    prn.landscape = n == 1;
    return true;
  }
  if (code == "&d") {
    if (term == "D") {
      p.astack.underline = n == 1;
    } else if (term == "@") {
      p.astack.underline = false;
    } else {
      return false;
    }
    prn.UnderLine(p.astack.underline);
    return true;
  }
  if (code == "&k") return true;
  if (code == "(") return term == "U";
  if (code != "(s") return false;
  switch (term[0]) {
    case 'P':
    case 'T':
    case 'Q':
      return true;
    case 'H':
      p.astack.pitch = double(n);
      prn.SetFont({}, {}, double(n));
      return true;
    case 'V':
      p.astack.points = double(n);
      prn.SetFont({}, double(n));
      return true;
    case 'S':
      p.astack.italic = n == 1;
      prn.Italic(p.astack.italic);
      return true;
    case 'B':
      p.astack.weight = int(n * 200);
      prn.Bold(p.astack.weight);
      return true;
    default:
      return false;
  }
}

std::string POLSKIE(unsigned char letter, unsigned char mark) {
  switch (letter) {
    case 'a': return "\xA5";
    case 'A': return "\xA4";
    case 'c': return "\x86";
    case 'C': return "\x8F";
    case 'e': return "\xA9";
    case 'E': return "\xA8";
    case 'l': return "\x88";
    case 'L': return "\x9D";
    case 'n': return "\xE4";
    case 'N': return "\xE3";
    case 'o': return "\xA2";
    case 'O': return "\xE0";
    case 's': return "\x98";
    case 'S': return "\x97";
    case 'z': return mark == '.' ? "\xBE" : "\xAB";
    case 'Z': return mark == '.' ? "\xBD" : "\x8D";
    default: return std::string{char(letter), char(mark)};
  }
}

void SAVEFONT(W32Print& p) {
  p.astack.face = p.printer.FontName();
  p.astack.points = p.printer.FontPointSize();
  p.astack.pitch = p.printer.FontWidth();
}

void RESTFONT(W32Print& p) {
  p.printer.SetFont(p.astack.face, p.astack.points, p.astack.pitch, p.astack.weight, p.astack.underline,
                    p.astack.italic);
}
