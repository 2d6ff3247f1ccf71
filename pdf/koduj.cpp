/*
 * Turns one report line into PDF string text, plus a PdfLineState that holds its font and the
 * columns of its accents. KODUJ clears the state, lets WYTNIJ_HP cut whole HP set-ups and note the
 * font, strips set-ups at the front, then walks the remaining bytes. Accented letters go out as
 * base letters while their columns are marked; overlayText later makes a second text from those
 * marks, which fits only if both count columns alike.
 */
#include "pdf/koduj.h"

#include "core/text.h"

namespace {

constexpr char ESC = 27;
constexpr char BS = 8;
constexpr char FF = 12;

// Glyphs of the standard Latin encoding.
constexpr unsigned char kAcute = 0xC2;
constexpr unsigned char kOgonek = 0xCE;
constexpr unsigned char kDotAccent = 0xC7;
constexpr unsigned char kLslash = 232;
constexpr unsigned char kLslashSmall = 248;
constexpr unsigned char kEmDash = 208;

// Both HP set-ups begin with kHpStart and end with kHpEnd, so the font has to be told from the
// sequence ending in H between them.
const std::string kSmallFontMark = std::string(1, ESC) + "(s20H";
const std::string kLargeFontMark = std::string(1, ESC) + "(s6H";
const std::string kHpStart = std::string(1, ESC) + "&l0O";
const std::string kHpEnd = std::string(1, ESC) + "(s2Q";

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Code page 852 letters that lose their diacritic to an overlay.
struct Accented {
  unsigned char cp852;
  char base;
  int mark;
};
constexpr Accented kAccented[] = {
    {164, 'A', MARK_OGONEK},        {165, 'a', MARK_OGONEK},
    {143, 'C', MARK_CAPITAL_ACUTE}, {134, 'c', MARK_SMALL_ACUTE},
    {168, 'E', MARK_OGONEK},        {169, 'e', MARK_OGONEK},
    {227, 'N', MARK_CAPITAL_ACUTE}, {228, 'n', MARK_SMALL_ACUTE},
    {224, 'O', MARK_CAPITAL_ACUTE}, {162, 'o', MARK_SMALL_ACUTE},
    {151, 'S', MARK_CAPITAL_ACUTE}, {152, 's', MARK_SMALL_ACUTE},
    {189, 'Z', MARK_CAPITAL_DOT},   {190, 'z', MARK_SMALL_DOT},
    {141, 'Z', MARK_CAPITAL_ACUTE}, {171, 'z', MARK_SMALL_ACUTE},
};

// Index into kAccented by byte, -1 for bytes that are not accented letters.
const std::array<int, 256>& accentedIndex() {
  // Built once, on the first call, so KODUJ can look a byte up directly instead of searching
  // kAccented for it.
  static const std::array<int, 256> index = [] {
    std::array<int, 256> t;
    t.fill(-1);
    for (size_t k = 0; k < std::size(kAccented); ++k) t[kAccented[k].cp852] = int(k);
    return t;
  }();
  return index;
}

}  // namespace

const std::string kHpLargeSetup = std::string(1, ESC) + "&l0O" + ESC + "(10U" + ESC + "(s0P" +
                                  ESC + "(s6H" + ESC + "(s14V" + ESC + "(s0S" + ESC + "(s0B" +
                                  ESC + "(s4101T" + ESC + "(s2Q";
// 50 bytes with the closing Q at offset 49; the large set-up has 49 with its Q at offset 48. The
// loop in KODUJ relies on these lengths, so a changed sequence needs changed offsets there.
const std::string kHpSmallSetup = std::string(1, ESC) + "&l0O" + ESC + "(10U" + ESC + "(s0P" +
                                  ESC + "(s20H" + ESC + "(s10V" + ESC + "(s0S" + ESC + "(s0B" +
                                  ESC + "(s4101T" + ESC + "(s2Q";

void PdfLineState::reset() {
  setSmall();
  step = 13;
  // Whole-array assignment clears with one memset rather than a loop per
  // flag; it runs for every line of every page.
  marks = {};
  any = {};
}

void PdfLineState::mark(int kind, int column) {
  // Lines are at most 199 bytes, so a marked letter always has its column.
  if (column < 0 || column >= kPdfColumns) return;
  marks[kind][column] = true;
  any[kind] = true;
}

char markGlyph(int kind) {
  switch (kind) {
    case MARK_OGONEK: return char(kOgonek);
    case MARK_CAPITAL_DOT:
    case MARK_SMALL_DOT: return char(kDotAccent);
    default: return char(kAcute);
  }
}

std::string overlayText(const PdfLineState& st, int kind) {
  std::string text(kPdfColumns, ' ');
  for (int c = 0; c < kPdfColumns; ++c)
    if (st.marks[kind][c]) text[c] = markGlyph(kind);
  return text;
}

std::string WYTNIJ_HP(PdfLineState& st, std::string_view line) {
  std::string s = TRIM(line);
  size_t small = s.find(kHpSmallSetup);
  // A small set-up that closes the line is cut before the font test. Otherwise a line made of
  // large set-up, text and small set-up would count as small, since the small mark is looked for
  // first.
  if (small != std::string::npos && small + kHpSmallSetup.size() == s.size()) s.resize(small);

  if (s.find(kSmallFontMark) != std::string::npos)
    st.setSmall();
  else if (s.find(kLargeFontMark) != std::string::npos)
    st.setLarge();

  for (;;) {
    size_t from = s.find(kHpStart);
    if (from == std::string::npos) break;
    size_t to = s.find(kHpEnd, from + kHpStart.size());
    // A start without an end stays in the text; going on would find the same start again and never
    // finish.
    if (to == std::string::npos) break;
    s.erase(from, to + kHpEnd.size() - from);
  }
  return s;
}

std::string KODUJ(PdfLineState& st, std::string_view line) {
  st.reset();
  std::string s = WYTNIJ_HP(st, TRIM(line));

  // Set-up sequences at the line's start, each tried once, in this order.
  struct Prefix {
    std::string bytes;
    bool large;
  };
  static const Prefix kPrefixes[] = {
      {kHpLargeSetup, true},
      {kHpSmallSetup, false},
      {std::string(1, ESC) + "3 ", true},
      {std::string(1, ESC) + "3\x1C", true},
      {std::string(1, ESC) + "!!", true},
      {std::string(1, ESC) + "!\x11", true},
      {std::string(1, ESC) + "!\x01", true},
      {std::string(1, ESC) + "!\x05", false},
  };
  std::string_view rest(s);
  for (const auto& p : kPrefixes) {
    if (!startsWith(rest, p.bytes)) continue;
    // This comes after WYTNIJ_HP, so a set-up found here overrides the font chosen there.
    p.large ? st.setLarge() : st.setSmall();
    rest.remove_prefix(p.bytes.size());
  }

  const auto& accented = accentedIndex();
  std::string out;
  out.reserve(rest.size() + 16);
  int column = 0;
  auto emit = [&](char c) {
    // Inside a PDF string these three need a backslash, which takes no column. For "(" followed by
    // byte 165 the output is "\(a" and the ogonek is marked at column 1, not 2.
    if (c == '\\' || c == '(' || c == ')') out.push_back('\\');
    out.push_back(c);
    ++column;
  };
  const size_t n = rest.size();
  // Past the end this gives -1, which equals no byte, so the look-ahead tests below need no length
  // checks.
  auto at = [&](size_t i) -> int { return i < n ? (unsigned char)rest[i] : -1; };

  size_t i = 0;
  while (i < n) {
    const int c = at(i);
    if (c == ESC && at(i + 49) == 'Q') {  // a small set-up left in the line
      st.setSmall();
      i += 50;
    } else if (c == ESC && at(i + 48) == 'Q') {  // a large set-up left in the line
      st.setLarge();
      i += 49;
    } else if (c == BS && at(i + 1) == '\'') {
      // The letter before the backspace has already gone out; these two bytes take no column.
      i += 2;
    } else if (c == BS && at(i + 1) == ',' && at(i + 2) != FF) {
      i += 2;
    } else if (c == BS && at(i + 1) == ',') {
      // A form feed right after the comma is dropped with it.
      i += 3;
    } else if (c == ESC && at(i + 1) == '!' && at(i + 2) == 5) {
      st.setSmall();
      i += 3;
    } else if ((c == 'L' && at(i + 1) == BS && at(i + 2) == '/') || c == 157) {
      // One glyph and one column, whether the letter came as a single byte or as three overstruck
      // ones.
      emit(char(kLslash));
      i += c == 157 ? 1 : 3;
    } else if ((c == 'l' && at(i + 1) == BS && at(i + 2) == '/') || c == 136) {
      emit(char(kLslashSmall));
      i += c == 136 ? 1 : 3;
    } else if (c == 196) {
      emit(char(kEmDash));
      ++i;
    } else if (c == 175 || c == 174) {
      ++i;
    } else {
      if (int k = accented[c]; k >= 0) {
        // Marked before emit, which moves the column on to the next letter.
        st.mark(kAccented[k].mark, column);
        emit(kAccented[k].base);
      } else {
        emit(char(c));
      }
      ++i;
    }
  }
  return out;
}
