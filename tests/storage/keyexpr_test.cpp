// Key expressions: the job's two keys, the language's edges, and texts that
// must be refused.
#include "storage/keyexpr.h"
#include "tests/storage/storage_testing.h"

namespace {

class KeyExprTest : public StorageTest {
 protected:
  void SetUp() override {
    create("mapkod", {fld("MAG", 'C', 2), fld("INDEKS", 'C', 6), fld("NEW_INDEKS", 'C', 10), fld("QTY", 'N', 5)});
    fill("mapkod", {{"01", "A1", "B1", Value(7)}, {"02", "A22", "B2", Value(12345)}});
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  }
  std::string eval(const char* text) {
    auto k = KeyExpr::compile(text, cur());
    EXPECT_TRUE(k) << text;
    return k ? k->eval(rt, *cur()).str() : "";
  }
};

TEST_F(KeyExprTest, TheJobsKeys) {
  EXPECT_EQ(eval("mag+indeks+STR(RECNO(),4)"), "01A1       1");
  EXPECT_EQ(eval("new_indeks+STR(RECNO(),4)"), "B1           1");
  DBSKIP(rt, 1);
  EXPECT_EQ(eval(" MAG + INDEKS + str( recno( ) , 4 ) "), "02A22      2");
  // On the phantom record: blank fields and the record count + 1.
  DBSKIP(rt, 1);
  EXPECT_EQ(eval("new_indeks+STR(RECNO(),4)"), "             3");
}

TEST_F(KeyExprTest, NumbersThatDoNotFitAreStars) {
  DBGOTO(rt, Value(2));
  EXPECT_EQ(eval("STR(QTY,4)"), "****");
  EXPECT_EQ(eval("STR(QTY,7)"), "  12345");
  EXPECT_EQ(eval("STR(QTY)"), "12345");
  EXPECT_EQ(eval("'x'+\"y\"+UPPER(\"ab\")"), "xyAB");
}

// A damaged index header can hold any number as STR's width or decimals:
// past the longest key they count as one more than it, below 1 as nothing.
TEST_F(KeyExprTest, WidthsBeyondAnyKeyStopJustPastTheLongestKey) {
  DBGOTO(rt, Value(2));
  const std::string longest = std::string(252, ' ') + "12345";
  EXPECT_EQ(eval("STR(QTY,90444444444444444444444444444444)"), longest);
  EXPECT_EQ(eval("STR(QTY,2147483648)"), longest);
  EXPECT_EQ(eval("STR(QTY,0)"), "*");
  EXPECT_EQ(eval("STR(QTY,7,90444444444444444444444444444444)"), "*******");
}

TEST_F(KeyExprTest, SingleFieldKeysAreRecognised) {
  EXPECT_EQ(KeyExpr::compile("indeks", cur())->singleField(), 2);
  EXPECT_EQ(KeyExpr::compile("FIELD->indeks", cur())->singleField(), 2);
  EXPECT_EQ(KeyExpr::compile("indeks+mag", cur())->singleField(), 0);
}

TEST_F(KeyExprTest, TextsOutsideTheLanguageAreRefused) {
  for (const char* bad : {"", "   ", "mag+", "+mag", "STR(RECNO(),4", "RECNO(1)", "NOSUCHFN(mag)", "mag indeks",
                          "mag++indeks", "'open", "STR()", "mag-indeks", "\x01\x02"})
    EXPECT_FALSE(KeyExpr::compile(bad, cur())) << bad;
}

TEST_F(KeyExprTest, UnknownNamesAreMemoryVariablesOrReported) {
  rt.memvars.declarePrivate("PREFIX", Value("P-"));
  EXPECT_EQ(eval("PREFIX+mag"), "P-01");
  auto k = KeyExpr::compile("nosuch", cur());
  ASSERT_TRUE(k);
  errs.script = {ErrorAction::Default};
  k->eval(rt, *cur());
  EXPECT_EQ(codes(), (std::vector<std::string>{"BASE/14/1003"}));
}

}  // namespace
