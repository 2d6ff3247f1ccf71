// Memo files: the new file, where texts go (in place or at the end), the
// padding, both widths of M fields, reading texts back, and the open and
// create failures.

#include <cstdio>
#include <filesystem>

#include "tests/storage_memo/memo_testing.h"

namespace {

std::string text(size_t n, char first = 'a') {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = char(first + i % 26);
  return s;
}

TEST_F(MemoTest, NewMemoFileIsOneBlockNamingBlockOneAsFree) {
  createMemo("t", {fld("NAME", 'C', 5), fld("NOTE", 'M', 10)});
  std::string memo = dir.read("t.dbt");
  EXPECT_EQ(memo, std::string("\x01\0\0\0", 4) + std::string(508, '\0'));
  std::string table = dir.read("t.dbf");
  EXPECT_EQ(uint8_t(table[0]), 0x83);
  EXPECT_EQ(uint8_t(table[32 + 11 + 32]), 'M');
  EXPECT_EQ(uint8_t(table[32 + 16 + 32]), 10);
}

TEST_F(MemoTest, TextGoesToTheFreeBlockPaddedToWholeBlocks) {
  createMemo("t", {fld("NAME", 'C', 5), fld("NOTE", 'M', 10)});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  ASSERT_TRUE(DBAPPEND(rt));
  std::string t600 = text(600);
  put("NOTE", Value(t600));
  DBCLOSEAREA(rt);
  std::string memo = dir.read("t.dbt");
  ASSERT_EQ(memo.size(), 3u * 512);
  EXPECT_EQ(nextFree(memo), 3u);
  EXPECT_EQ(memo.substr(512, 600), t600);
  EXPECT_EQ(memo.substr(1112), std::string(424, '\x1A'));
  EXPECT_EQ(storedField("t.dbf", 1, "NOTE"), "         1");
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(get("NOTE").str(), t600);
  uint32_t len = 0;
  ASSERT_TRUE(cur()->getValueLength(2, len));
  EXPECT_EQ(len, 600u);
  EXPECT_TRUE(errs.reports.empty());
}

// A field that already has a block: texts shorter than 511 bytes replace the
// old text there; every other text goes to the end.
TEST_F(MemoTest, RewriteInPlaceOnlyBelow511Bytes) {
  struct Case {
    size_t length;
    uint32_t block;     // where the new text lands
    uint32_t nextFree;  // afterwards
  } cases[] = {{100, 1, 3}, {510, 1, 3}, {511, 3, 4}, {512, 3, 5}, {600, 3, 5}, {1, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    createMemo("t", {fld("NOTE", 'M', 10)});
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    ASSERT_TRUE(DBAPPEND(rt));
    put("NOTE", Value(text(600)));
    DBCLOSEAREA(rt);
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    std::string t = text(c.length, 'A');
    put("NOTE", Value(t));
    DBCLOSEAREA(rt);
    std::string memo = dir.read("t.dbt");
    EXPECT_EQ(nextFree(memo), c.nextFree);
    char want[11];
    std::snprintf(want, sizeof want, "%10u", c.block);
    EXPECT_EQ(storedField("t.dbf", 1, "NOTE"), want);
    size_t pad = 512 - c.length % 512;
    EXPECT_EQ(memo.substr(c.block * 512, c.length + pad), t + std::string(pad, '\x1A'));
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    EXPECT_EQ(get("NOTE").str(), t);
    DBCLOSEAREA(rt);
  }
  EXPECT_TRUE(errs.reports.empty());
}

// A damaged block number (the field's, or the next free block at offset 0)
// that points past the end of the file would have the text written up to
// 2 TiB into it; the text goes to the end of the file instead.
TEST_F(MemoTest, BlockNumbersPastTheEndOfTheFileWriteAtTheEnd) {
  struct Case {
    const char* what;
    const char* field;  // the record's NOTE before the write
    uint32_t nextFree;  // at offset 0 before the write
  } cases[] = {{"field's block", "    900000", 3}, {"next free block", "          ", 900000},
               {"both", "    900000", 0xFFFFFFF0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    createMemo("t", {fld("NOTE", 'M', 10)});
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    ASSERT_TRUE(DBAPPEND(rt));
    put("NOTE", Value(text(600)));
    DBCLOSEAREA(rt);
    std::string table = dir.read("t.dbf"), memo = dir.read("t.dbt");
    ASSERT_EQ(memo.size(), 3u * 512);
    const size_t at = table.size() - 1 - 10;  // NOTE of the only record, before the end mark
    table.replace(at, 10, c.field);
    memo.replace(0, 4, std::string(reinterpret_cast<const char*>(&c.nextFree), 4));
    dir.write("t.dbf", table);
    dir.write("t.dbt", memo);

    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    put("NOTE", Value(text(100, 'A')));
    DBCLOSEAREA(rt);
    memo = dir.read("t.dbt");
    EXPECT_EQ(memo.size(), 4u * 512);
    EXPECT_EQ(nextFree(memo), 4u);
    EXPECT_EQ(storedField("t.dbf", 1, "NOTE"), "         3");
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    EXPECT_EQ(get("NOTE").str(), text(100, 'A'));
    DBCLOSEAREA(rt);
  }
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(MemoTest, EmptyTextBlanksTheFieldAndLeavesTheMemoFileAlone) {
  createMemo("t", {fld("NOTE", 'M', 10), fld("BIN", 'M', 4)});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  ASSERT_TRUE(DBAPPEND(rt));
  put("NOTE", Value(std::string("first")));
  put("BIN", Value(std::string("second")));
  DBCLOSEAREA(rt);
  std::string before = dir.read("t.dbt");
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  put("NOTE", Value(std::string()));
  put("BIN", Value(std::string()));
  DBCLOSEAREA(rt);
  EXPECT_EQ(dir.read("t.dbt"), before);
  EXPECT_EQ(storedField("t.dbf", 1, "NOTE"), std::string(10, ' '));
  EXPECT_EQ(storedField("t.dbf", 1, "BIN"), std::string(4, '\0'));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(get("NOTE").str(), "");
  EXPECT_EQ(get("BIN").str(), "");
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(MemoTest, FourByteFieldHoldsTheBlockInBinary) {
  createMemo("t", {fld("NAME", 'C', 3), fld("BIN", 'M', 4)});
  std::string table = dir.read("t.dbf");
  EXPECT_EQ(uint8_t(table[32 + 32 + 16]), 4);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  ASSERT_TRUE(DBAPPEND(rt));
  EXPECT_EQ(get("BIN").str(), "");  // a blank record's binary zero: no text
  put("BIN", Value(text(1000)));
  ASSERT_TRUE(DBAPPEND(rt));
  put("BIN", Value(std::string("two")));
  DBCLOSEAREA(rt);
  EXPECT_EQ(storedField("t.dbf", 1, "BIN"), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(storedField("t.dbf", 2, "BIN"), std::string("\x03\0\0\0", 4));
  EXPECT_EQ(nextFree(dir.read("t.dbt")), 4u);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(get("BIN").str(), text(1000));
  DBSKIP(rt, 1);
  EXPECT_EQ(get("BIN").str(), "two");
  EXPECT_TRUE(errs.reports.empty());
}

// Texts written by another program: the text ends at the first 0x1A (or the
// end of the file), and every digit of a 10-byte field counts.
TEST_F(MemoTest, ReadsTextsUpToTheirEndMark) {
  createMemo("t", {fld("NOTE", 'M', 10)});
  std::string memo(512, '\0');
  memo[0] = 6;
  memo += "short\x1A" "garbage" + std::string(500, 'x');  // block 1
  memo.resize(3 * 512, 'x');
  memo += std::string(512, 'y') + "z\x1A";                 // block 3: 513 bytes
  memo.resize(5 * 512, '\0');
  memo += "no end mark";                                   // block 5, up to the end of the file
  dir.write("t.dbt", memo);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  for (int r = 0; r < 5; ++r) ASSERT_TRUE(DBAPPEND(rt));
  DBCLOSEAREA(rt);
  // The stored forms, put in by hand.
  std::string table = dir.read("t.dbf");
  uint16_t hdr = le::get16(reinterpret_cast<const uint8_t*>(table.data()) + 8);
  const char* forms[] = {"0000000001", " 3        ", "x5        ", "          ", "0000000000"};
  for (int r = 0; r < 5; ++r) table.replace(hdr + r * 11 + 1, 10, forms[r]);
  dir.write("t.dbf", table);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  std::vector<std::string> got;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) got.push_back(get("NOTE").str());
  EXPECT_EQ(got, (std::vector<std::string>{"short", std::string(512, 'y') + "z", "no end mark", "", ""}));
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(MemoTest, NonTextIntoAMemoFieldIsADataTypeErrorAndChangesNothing) {
  createMemo("t", {fld("NOTE", 'M', 10)});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  ASSERT_TRUE(DBAPPEND(rt));
  put("NOTE", Value(std::string("kept")));
  DBCLOSEAREA(rt);
  std::string table = dir.read("t.dbf"), memo = dir.read("t.dbt");
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  for (const Value& v : {Value(12), Value(true), Value(Date::fromYmd(2024, 1, 1))}) {
    errs.reports.clear();
    EXPECT_FALSE(cur()->putValue(1, v));
    ASSERT_EQ(codes(), (std::vector<std::string>{"DBFNTX/33/1020"}));
    EXPECT_TRUE(errs.reports[0].canDefault);
  }
  EXPECT_EQ(get("NOTE").str(), "kept");
  DBCLOSEAREA(rt);
  EXPECT_EQ(dir.read("t.dbf"), table);
  EXPECT_EQ(dir.read("t.dbt"), memo);
}

TEST_F(MemoTest, MissingMemoFileIsAnOpenErrorNamingIt) {
  createMemo("t", {fld("NAME", 'C', 5), fld("NOTE", 'M', 10)});
  ASSERT_TRUE(std::remove("t.dbt") == 0);
  errs.script = {ErrorAction::Retry, ErrorAction::Default};
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "t"));
  ASSERT_EQ(codes(), (std::vector<std::string>{"DBFNTX/21/1001", "DBFNTX/21/1001"}));  // retried once
  const ErrorReport& r = errs.reports[0];
  EXPECT_TRUE(r.filename == "t.dbt" || r.filename.ends_with("/t.dbt")) << r.filename;
  EXPECT_EQ(r.oscode, 2);
  EXPECT_TRUE(r.canRetry);
  EXPECT_TRUE(r.canDefault);
  EXPECT_FALSE(USED(rt));
  EXPECT_TRUE(NETERR(rt));
}

TEST_F(MemoTest, MemoFileThatCannotBeCreatedOffersOnlyRetry) {
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/t.dbt"));  // in the way of the new file
  auto t = workAreas(rt).drivers().make(rt, "DBFNTX");
  ASSERT_TRUE(t->addField(fld("NOTE", 'M', 10)));
  OpenInfo info;
  info.file = "t";
  errs.script = {ErrorAction::Retry};
  // The second report allows no default; the recording handler then quits.
  EXPECT_THROW(t->create(info), ProgramEnd);
  ASSERT_EQ(codes(), (std::vector<std::string>{"DBFNTX/20/1004", "DBFNTX/20/1004"}));
  const std::string& name = errs.reports[0].filename;
  EXPECT_TRUE(name == "t.dbt" || name.ends_with("/t.dbt")) << name;
  EXPECT_TRUE(errs.reports[0].canRetry);
  EXPECT_FALSE(errs.reports[0].canDefault);
}

}  // namespace
