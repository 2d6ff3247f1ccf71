/*
 * Pins down how numbers become text, how text becomes numbers, and how texts are compared, cut and
 * joined. Most checks are tables of input and exact result, because padding, rounding and stars
 * count to the character. Only the joining of mixed operands needs a Runtime, as it reports an
 * error.
 */
#include <gtest/gtest.h>

#include "core/plus.h"
#include "core/text.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

struct StrCase {
  double n;
  int width, dec;
  const char* want;
};

// A result that doesn't fit becomes stars over the whole width, and a value rounded to zero loses
// its minus. 2.675 is stored slightly below that value and must still give 2.68. At
// 4503599627370497 a double has no room for a half, so rounding by adding 0.5 would change the
// number.
TEST(NumberToText, RoundsHalfAwayRightAlignsAndFillsStarsWhenTooWide) {
  const StrCase cases[] = {
      {2.5, 3, 0, "  3"},      {-2.5, 3, 0, " -3"},     {0.125, 6, 2, "  0.13"},
      {-0.125, 6, 2, " -0.13"}, {2.675, 5, 2, " 2.68"},  {-0.0004, 6, 3, " 0.000"},
      {1234.5, 4, 0, "1235"},   {12345, 4, 0, "****"},   {-999, 3, 0, "***"},
      {-99, 3, 0, "-99"},       {1e20, 5, 0, "*****"},   {0, 1, 0, "0"},
      {5, 4, 0, "   5"},        {10000, 4, 0, "****"},   {123.456, 7, 1, "  123.5"},
      {5e15, 16, 0, "5000000000000000"}, {-4503599627370497.0, 17, 0, "-4503599627370497"},
      {0.5, 1, 0, "1"},         {-0.5, 2, 0, "-1"},       {0.4999, 1, 0, "0"},
      {999999999999999, 15, 0, "999999999999999"}, {-123456789012345, 16, 0, "-123456789012345"},
      {1e15 + 0.25, 16, 0, "1000000000000000"},     {1e14 + 0.5, 15, 0, "100000000000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(STR(c.n, c.width, c.dec), c.want) << c.n << " " << c.width << "," << c.dec;
}

TEST(NumberToText, StrWithoutWidthUsesTheNumbersOwnWidth) {
  EXPECT_EQ(STR(Value(42)), "        42");
  // Seven whole digits, the point and two decimals make the width of 10.
  EXPECT_EQ(STR(Value::number(3.5, 7, 2)), "      3.50");  // an N(10,2) field
  EXPECT_EQ(STR(Value(7), 4), "   7");
}

TEST(Transform, QuantityPictureOfTheDuplicateReport) {
  // @Z blanks only a true zero: 0.0001 still prints 0.000. A minus sign needs one of the nine
  // places before the point, so -99999999.5 fits and -100000000 turns into stars.
  const char* pic = "@Z 999999999.999";
  const std::pair<double, const char*> cases[] = {
      {0, "             "},         {1234.5, "     1234.500"}, {-2, "       -2.000"},
      {0.5, "        0.500"},        {1000000000, "*********.***"}, {-100000000, "*********.***"},
      {999999999.999, "999999999.999"}, {-99999999.5, "-99999999.500"}, {0.0001, "        0.000"},
      {-0.0001, "        0.000"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(TRANSFORM(Value(n), pic), want) << n;
}

// A point with no digit places behind it prints the whole number and shows
// the point after it (the calculator's pictures for "12.").
TEST(Transform, PointWithoutDecimalPlaces) {
  EXPECT_EQ(TRANSFORM(Value(123.0), "999."), "123.");
  EXPECT_EQ(TRANSFORM(Value(0.0), "999 999."), "      0.");
  EXPECT_EQ(TRANSFORM(Value(1234.0), "999 999."), "  1 234.");
  EXPECT_EQ(TRANSFORM(Value(-12.0), "999."), "-12.");
  EXPECT_EQ(TRANSFORM(Value(1234.0), "999."), "***.");
  // The space in the picture is inserted between the decimals and isn't one of them: the value is
  // rounded to two places, 0.12.
  EXPECT_EQ(TRANSFORM(Value(0.1234), "999.9 9"), "  0.1 2");
}

TEST(Transform, TextPictures) {
  EXPECT_EQ(TRANSFORM(Value("abc"), "@!"), "ABC");
  EXPECT_EQ(TRANSFORM(Value("abc"), "!XX"), "Abc");
  EXPECT_EQ(TRANSFORM(Value(1234567.0), "999 999 999"), "  1 234 567");
}

TEST(Val, ReadsTheLeadingNumber) {
  EXPECT_EQ(VAL("  12.5xyz").num(), 12.5);
  EXPECT_EQ(VAL("-7").num(), -7);
  EXPECT_EQ(VAL("abc").num(), 0);
  EXPECT_EQ(VAL("").num(), 0);
  EXPECT_EQ(VAL("     5").num(), 5);
}

// The right text decides how much is compared: "ABC" = "AB" holds but "AB" = "ABC" doesn't, and an
// empty right side matches anything. With exact on, only trailing spaces may differ.
TEST(TextComparison, PrefixRuleWithExactOff) {
  struct C {
    const char* a;
    const char* b;
    bool eq;
  } cases[] = {
      {"ABC", "", true},    {"ABC", "AB", true},   {"AB", "ABC", false}, {"ABC", "ABC", true},
      {"abc", "ABC", false}, {" X", " ", true},    {"X", " ", false},    {"", "", true},
      {"\xE9", "\x41", false}, {"AB  ", "AB", true},
  };
  for (const auto& c : cases) EXPECT_EQ(textEquals(c.a, c.b), c.eq) << '"' << c.a << "\" = \"" << c.b << '"';
  EXPECT_TRUE(textEquals("AB  ", "AB", true));
  EXPECT_FALSE(textEquals("ABC", "AB", true));
}

TEST(TextFunctions, EmptySubstrSpaceAlltrim) {
  EXPECT_TRUE(EMPTY(Value(" \t\r\n")));
  EXPECT_FALSE(EMPTY(Value(" x")));
  EXPECT_TRUE(EMPTY(Value(0)));
  EXPECT_TRUE(EMPTY(Value()));
  EXPECT_EQ(SUBSTR("abcdef", 2, 3), "bcd");
  // Positions count from 1; a start past the end gives an empty text, a negative one counts from
  // the end, and 0 acts as 1.
  EXPECT_EQ(SUBSTR("abc", 5), "");
  EXPECT_EQ(SUBSTR("abc", -2), "bc");
  EXPECT_EQ(SUBSTR("abc", 0, 2), "ab");
  EXPECT_EQ(SPACE(3), "   ");
  EXPECT_EQ(SPACE(-1), "");
  EXPECT_EQ(ALLTRIM("  a b  "), "a b");
  EXPECT_EQ(UPPER("za\xBE"), "ZA\xBE");  // only a-z change
  EXPECT_EQ(LEN("abc"), 3u);
}

TEST(Plus, JoinsTextsAndReportsMixedOperands) {
  Runtime rt;
  auto& errs = recordErrors(rt);
  EXPECT_EQ(plus(rt, Value("ab"), Value("cd")).str(), "abcd");
  // Scripts the answer to the coming error: after Default, plus gives back nil instead of a joined
  // text.
  errs.script.push_back(ErrorAction::Default);
  EXPECT_TRUE(plus(rt, Value(1), Value("x")).isNil());
  ASSERT_EQ(errs.reports.size(), 1u);
  EXPECT_EQ(errs.reports[0].text(), "Error BASE/1081  Argument error: +");
  EXPECT_EQ(errs.reports[0].args.size(), 2u);
}
