// The calculator's number strings: the grouped display and the result rule.
#include <gtest/gtest.h>

#include <string>

#include "calc/kalk_liczby.h"
#include "core/text.h"
#include "runtime/runtime.h"

namespace {

// Right-aligns to 19 characters, the width in which the tests pass operands and expect results.
std::string r19(const std::string& s) { return PADL(s, 19); }

TEST(KalkDisplay, GroupsDigitsInThreesAroundThePoint) {
  // Integer digits are grouped leftwards from the point and decimals rightwards, so "1234567"
  // gives "1 234 567" but "0.1234" gives "0.123 4". The longest cases fill all 19 places; of 19
  // stars only 15 are left beside the four blanks.
  const std::pair<const char*, const char*> cases[] = {
      {"1234567", "1 234 567"},
      {"0.1234", "0.123 4"},
      {"-123", "- 123"},  // the sign takes the place left of the group
      {"-1234", "-1 234"},
      {"0", "0"},
      {"0.", "0."},
      {"12.", "12."},
      {"1000", "1 000"},
      {"0.000", "0.000"},
      {"3.5", "3.5"},
      {"0.333333", "0.333 333"},
      {"123456789012345", "123 456 789 012 345"},
      {"999999999999999", "999 999 999 999 999"},
      {"123456789.123456", "123 456 789.123 456"},
      {"0.1234567890123", "0.123 456 789 012 3"},
      {"*******************", "*** *** *** *** ***"},
  };
  for (const auto& [x, want] : cases) {
    EXPECT_EQ(_TR(r19(x)), r19(want)) << x;
    EXPECT_EQ(_TRANS(r19(x)).size(), 19u) << x;
  }
}

TEST(KalkDisplay, TooWideTextsAreLongerThanTheDisplay) {
  // 16 digits, 15 digits and a decimal, 14 decimals: none can be typed.
  EXPECT_EQ(_TRANS("1234567890123456"), "1 234 567 890 123 456");
  EXPECT_EQ(_TRANS("123456789012345.1"), "123 456 789 012 345.1");
  // The leading "0.", 14 decimals and 4 blanks make 20 characters, one more than fits.
  EXPECT_GT(_TRANS("0.12345678901234").size(), 19u);
  // A wide result shows its first 19 characters.
  EXPECT_EQ(_TRANS("12345678901.5625"), "12 345 678 901.562 5");
  // The grouped text has 20 characters; cutting the last one leaves the blank before it at the
  // end.
  EXPECT_EQ(_TR("12345678901.5625"), "12 345 678 901.562 ");
}

TEST(KalkResult, SixDecimalsWithTrailingZerosBlanked) {
  struct Case {
    const char *a, *b;
    char op;
    const char* want;
  };
  // Rounding is to six decimals: 0.0000004 falls to 0 and 0.0000005 rises to 0.000001. Division by
  // zero and a blank operator give 0 without the bell. The last two rows are the widest integers
  // that fit: twelve digits, or eleven behind a minus sign.
  const Case cases[] = {
      {"2", "3", '+', "5"},          {"7", "2", '/', "3.5"},
      {"1", "3", '/', "0.333333"},   {"2", "10", '*', "20"},
      {"3.5", "2", '*', "7"},        {"-5", "3", '+', "-2"},
      {"5", "7", '-', "-2"},         {"0.1", "0.2", '+', "0.3"},
      {"5", "0", '/', "0"},          {"5", "3", ' ', "0"},
      {"0.0000004", "1", '*', "0"},  {"0.0000005", "1", '*', "0.000001"},
      {"999999999999", "0", '+', "999999999999"},
      {"-99999999998", "1", '-', "-99999999999"},
  };
  for (const auto& c : cases) {
    // A new runtime for each case starts the bell count at zero.
    Runtime rt;
    EXPECT_EQ(_WYNIK(rt, r19(c.a), r19(c.b), c.op), r19(c.want)) << c.a << c.op << c.b;
    EXPECT_EQ(rt.screen.bells(), 0) << c.a << c.op << c.b;
  }
}

TEST(KalkResult, TooLargeGivesStarsAndTheBell) {
  const std::string stars(19, '*');
  // Each result is one place too wide: 999999999999 + 1 and 1 / 0.000000000001 are both 10^12,
  // which has thirteen digits.
  const std::tuple<const char*, const char*, char> cases[] = {
      {"1000000", "1000000", '*'},  // 10^12
      {"999999999999", "1", '+'},
      {"-99999999999", "1", '-'},   // -10^11
      {"1", "0.000000000001", '/'},
  };
  for (const auto& [a, b, op] : cases) {
    Runtime rt;
    EXPECT_EQ(_WYNIK(rt, r19(a), r19(b), op), stars) << a << op << b;
    EXPECT_EQ(rt.screen.bells(), 1) << a << op << b;
    EXPECT_EQ(_TR(stars), "*** *** *** *** ***");
  }
}

TEST(KalkNumbers, ZeroIsEighteenBlanksAndAZero) {
  EXPECT_EQ(zeroLiczba(), r19("0"));
  // The stars of an overflowed result count as zero too.
  for (const char* z : {"0", "0.", "0.000", "*******************"}) EXPECT_TRUE(zerowa(r19(z))) << z;
  for (const char* nz : {"0.001", "-5", "12."}) EXPECT_FALSE(zerowa(r19(nz))) << nz;
}

}  // namespace
