// __DBCOPY of a table with memo fields: the copy gets a memo file of its own
// holding the texts, and the source's memo file is left as it was.
#include "tests/storage_memo/memo_testing.h"

namespace {

TEST_F(MemoTest, CopyOfATableWithMemoFieldsCarriesTheTexts) {
  createMemo("src", {fld("NAME", 'C', 6), fld("NOTE", 'M', 10), fld("BIN", 'M', 4)});
  const std::string longText = std::string(700, 'L') + "end";
  struct Row {
    const char* name;
    std::string note, bin;
    bool deleted;
  } rows[] = {{"one", "first text", "", false},
              {"two", longText, "binary kept", false},
              {"gone", "deleted row", "x", true},
              {"three", "", "only bin", false}};
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  for (const Row& r : rows) {
    ASSERT_TRUE(DBAPPEND(rt));
    put("NAME", Value(std::string(r.name)));
    put("NOTE", Value(r.note));
    put("BIN", Value(r.bin));
    if (r.deleted) DBDELETE(rt);
  }
  DBCLOSEAREA(rt);
  std::string srcMemo = dir.read("src.dbt");

  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  __DBCOPY(rt, Value("copy"), {}, [this] { return !DELETED(rt); });
  DBCLOSEAREA(rt);
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_EQ(dir.read("src.dbt"), srcMemo);
  ASSERT_TRUE(dir.exists("copy.dbt"));
  EXPECT_EQ(uint8_t(dir.read("copy.dbf")[0]), 0x83);

  ASSERT_TRUE(DBUSEAREA(rt, false, "", "copy"));
  std::vector<std::string> got;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1))
    got.push_back(TRIM(get("NAME").str()) + "|" + get("NOTE").str() + "|" + get("BIN").str());
  EXPECT_EQ(got, (std::vector<std::string>{"one|first text|", "two|" + longText + "|binary kept",
                                           "three||only bin"}));
  DBCLOSEAREA(rt);
  // Texts of the copy lie one after another from block 1: 1, 2 (two blocks
  // for 703 bytes), 4, 5 -- the empty texts took none.
  EXPECT_EQ(nextFree(dir.read("copy.dbt")), 6u);
  EXPECT_TRUE(errs.reports.empty());
}

}  // namespace
