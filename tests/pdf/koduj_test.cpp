/*
 * Feeds single report lines to the converter and checks all it hands back: the returned text, the
 * font with its size, and the overlays that keep accent marks apart from their letters. One table
 * drives KODUJ with a new PdfLineState for each row. The other tests reuse one state across calls,
 * to show what a call resets, and run WYTNIJ_HP directly on HP set-up sequences.
 */
#include "pdf/koduj.h"

#include <gtest/gtest.h>

namespace {

const std::string ESC = "\x1B";

struct Case {
  const char* label;
  std::string line;
  std::string text;           // the converted text
  int size;                   // font size
  // Columns count from 0 in the converted text before parentheses and backslashes are escaped: for
  // "(\xA4" the mark is at 1, although the A ends up at index 2 of "\(A".
  std::vector<std::pair<int, int>> marks;  // (kind, column)
};

TEST(KodujTest, ConvertsLettersSetupsAndEscapes) {
  // Literals such as "\xA4" "b" are split because a hex escape swallows every hex digit that
  // follows; written together, the b would become part of the number.
  const Case cases[] = {
      {"plain, trailing blanks cut", "Zwykly tekst   ", "Zwykly tekst", 8, {}},
      {"ogonek in column 1", "\xA4" "b", "Ab", 8, {{MARK_OGONEK, 0}}},
      {"Polish letters of code page 852", "Za\xBE\xA2\x88\x86", "Zazo\xF8" "c", 8,
       {{MARK_SMALL_DOT, 2}, {MARK_SMALL_ACUTE, 3}, {MARK_SMALL_ACUTE, 5}}},
      {"capitals", "\x8F\xA8\xE3\xE0\x97\xBD\x8D\x9D", "CENOSZZ\xE8", 8,
       {{MARK_CAPITAL_ACUTE, 0}, {MARK_OGONEK, 1}, {MARK_CAPITAL_ACUTE, 2},
        {MARK_CAPITAL_ACUTE, 3}, {MARK_CAPITAL_ACUTE, 4}, {MARK_CAPITAL_DOT, 5},
        {MARK_CAPITAL_ACUTE, 6}}},
      {"small letters", "\xA5\x86\xA9\xE4\xA2\x98\xBE\xAB", "acenoszz", 8,
       {{MARK_OGONEK, 0}, {MARK_SMALL_ACUTE, 1}, {MARK_OGONEK, 2}, {MARK_SMALL_ACUTE, 3},
        {MARK_SMALL_ACUTE, 4}, {MARK_SMALL_ACUTE, 5}, {MARK_SMALL_DOT, 6},
        {MARK_SMALL_ACUTE, 7}}},
      {"overstrike l and L", "L\b/odz l\b/", "\xE8odz \xF8", 8, {}},
      {"other overstrike pairs lose the mark", "a\b,e\b'b", "aeb", 8, {}},
      {"ogonek pair before a form feed takes it", "a\b,\f|", "a|", 8, {}},
      {"line drawing and guillemets", "\xC4\xC4\xAF" "x\xAE", "\xD0\xD0x", 8, {}},
      {"parentheses and backslashes", "a(b)c\\d", "a\\(b\\)c\\\\d", 8, {}},
      {"escapes do not count as columns", "(\xA4", "\\(A", 8, {{MARK_OGONEK, 1}}},
      {"Epson small", ESC + "!\x05" "small", "small", 8, {}},
      {"Epson large, line spacing", ESC + "3 big", "big", 16, {}},
      {"Epson large, print mode", ESC + "!!big", "big", 16, {}},
      {"Epson large then small", ESC + "!\x01" + ESC + "!\x05" "x", "x", 8, {}},
      {"prefixes are tried once, in order", ESC + "!\x05" + ESC + "!!x", ESC + "!!x", 8, {}},
      {"HP large set-up", kHpLargeSetup + "Header", "Header", 16, {}},
      {"HP small set-up at the end", "Body" + kHpSmallSetup, "Body", 8, {}},
      {"HP large set-up inside", "ab" + kHpLargeSetup + "cd", "abcd", 16, {}},
      {"other control bytes stay", "a\x07" "b\fc", "a\x07" "b\fc", 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PdfLineState st;
    EXPECT_EQ(KODUJ(st, c.line), c.text);
    EXPECT_EQ(st.fontSize, c.size);
    EXPECT_STREQ(st.font, c.size == 16 ? "/F1" : "/F2");
    // Builds each overlay in full, blank except for the listed marks, so a glyph in the wrong
    // column or of an unexpected kind fails just as a missing one does.
    std::array<std::string, MARK_KINDS> want;
    for (auto& w : want) w = std::string(kPdfColumns, ' ');
    for (auto [kind, col] : c.marks) want[kind][col] = markGlyph(kind);
    for (int k = 0; k < MARK_KINDS; ++k) {
      EXPECT_EQ(overlayText(st, k), want[k]) << "overlay " << k;
      EXPECT_EQ(st.any[k], want[k] != std::string(kPdfColumns, ' ')) << "flag " << k;
    }
  }
}

TEST(KodujTest, EveryLineStartsAfresh) {
  PdfLineState st;
  KODUJ(st, ESC + "!!" + "\xA4");
  // Proves that the state is dirty first; otherwise the checks after the plain line could pass
  // without any reset.
  ASSERT_EQ(st.fontSize, 16);
  ASSERT_TRUE(st.any[MARK_OGONEK]);
  EXPECT_EQ(KODUJ(st, "plain"), "plain");
  EXPECT_EQ(st.fontSize, 8);
  EXPECT_FALSE(st.any[MARK_OGONEK]);
  EXPECT_EQ(overlayText(st, MARK_OGONEK), std::string(kPdfColumns, ' '));
}

TEST(KodujTest, WytnijHpCutsEverySetupSpan) {
  PdfLineState st;
  // Besides both set-up spans, the three blanks at the end have to go.
  std::string two = "a" + kHpSmallSetup + "b" + kHpLargeSetup + "c   ";
  EXPECT_EQ(WYTNIJ_HP(st, two), "abc");
  EXPECT_EQ(st.fontSize, 8);  // the small mark wins over the large one
  // An opening without its closing sequence is left alone.
  std::string open = ESC + "&l0Ox";
  EXPECT_EQ(WYTNIJ_HP(st, open), open);
  EXPECT_EQ(kHpLargeSetup.size(), 49u);
  EXPECT_EQ(kHpSmallSetup.size(), 50u);
}

}  // namespace
