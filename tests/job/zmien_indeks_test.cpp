/*
 * Checks the pass of ZMIEN_INDEKS, which replaces the old codes of a target table by the new ones
 * of the mapping table. For a target row it seeks MAG + INDEKS in the mapping; a hit with a usable
 * new code is written into the row, while a hit marked X in SWW leaves the row alone and pauses.
 * pass() opens the mapping first, runs the replacement and returns the codes, and lines() gives
 * the messages on the screen. Tests that call ZMIEN_INDEKS directly must select area 2 for the
 * target themselves.
 */
#include "job/zmien_indeks.h"

#include "job/mapkod_main.h"
#include "job_fixture.h"

namespace {

using Codes = std::vector<std::string>;

// The left side is what the field holds after the write, not the old code, so A1 replaced by N1
// shows N1 on both sides. In kept() nothing was written, and the left side is still the old code.
std::string replaced(const std::string& stored, const std::string& newCode) {
  return "zmieniam " + stored + " <- " + newCode;
}
std::string kept(const std::string& oldCode, const std::string& newCode) {
  return "zmieniam " + oldCode + " <- " + newCode + "       NIE ZMIENIE";
}

class ZmienIndeksTest : public JobTest {
 protected:
  // The mapping table under its index on warehouse and old code, then the
  // pass over dow.dbf; answers the target's codes in record order.
  Codes pass(const std::string& target = "dow") {
    rt.screen.clearAll();
    openMappingByOldCode(rt);
    replaceIn(rt, target);
    return column(target, "INDEKS");
  }
  // The screen rows 1.. up to the cursor, exactly as written (80 columns).
  std::vector<std::string> lines() {
    // A message begins with a line break, so the first one lands on row 1 and row 0 is left out.
    // With no message the cursor stays on row 0 and the result is empty.
    std::vector<std::string> out;
    for (int r = 1; r <= rt.screen.row(); ++r) out.push_back(rt.screen.rowText(r));
    return out;
  }
  static std::string row(const std::string& s) { return pad(s, 80); }
};

// Three kinds of row keep their code without a message: no mapping for the warehouse and code
// together (2/A1, 1/A9), a blank new code (A3), and a new code that starts with a blank (A4).
TEST_F(ZmienIndeksTest, ReplacesRowsWhoseWarehouseAndCodeAreMapped) {
  writeMapping({{"1", "A1", "", "N1"}, {"1", "A2", "", "N2"}, {"1", "A3", "", ""}, {"1", "A4", "", " N4"}});
  writeTarget("dow.dbf", {{"1", "A1"}, {"2", "A1"}, {"1", "A9"}, {"1", "A2"}, {"1", "A3"}, {"1", "A4"}, {"1", "A1"}});
  EXPECT_EQ(pass(), (Codes{pad("N1", 8), pad("A1", 8), pad("A9", 8), pad("N2", 8), pad("A3", 8), pad("A4", 8),
                           pad("N1", 8)}));
  EXPECT_EQ(lines(), (Codes{row(replaced("N1      ", "N1      ")), row(replaced("N2      ", "N2      ")),
                            row(replaced("N1      ", "N1      "))}));
  // The cursor stays behind the last message: 9 + 8 + 4 + 8 = 29 characters.
  EXPECT_EQ(rt.screen.col(), 29);
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(ZmienIndeksTest, LeavesAreaTwoSelectedAndOpen) {
  writeMapping({{"1", "A1", "", "N1"}});
  writeTarget("dow.dbf", {{"1", "A1"}});
  openMappingByOldCode(rt);
  DBSELECTAREA(rt, Value("2"));
  ASSERT_TRUE(DBUSEAREA(rt, false, {}, "dow", "aaa"));
  EXPECT_TRUE(ZMIEN_INDEKS(rt));
  EXPECT_EQ(SELECT(rt), 2);
  EXPECT_EQ(ALIAS(rt), "AAA");
  EXPECT_TRUE(DBEOF(rt));
}

TEST_F(ZmienIndeksTest, MarkedRowIsKeptAndPausesForASecond) {
  writeMapping({{"1", "A2", "", "N2", 0, "X"}, {"1", "A3", "", "N3"}});
  writeTarget("dow.dbf", {{"1", "A2"}, {"1", "A3"}});
  EXPECT_EQ(pass(), (Codes{pad("A2", 8), pad("N3", 8)}));
  EXPECT_EQ(lines(), (Codes{row(kept("A2      ", "N2      ")), row(replaced("N3      ", "N3      "))}));
  EXPECT_EQ(kept("A2      ", "N2      ").size(), 47u);
  EXPECT_EQ(term().clock(), 1000);
}

TEST_F(ZmienIndeksTest, AKeyEndsThePauseAndIsUsedUp) {
  writeMapping({{"1", "A2", "", "N2", 0, "X"}});
  writeTarget("dow.dbf", {{"1", "A2"}, {"1", "A2"}});
  term().pushKeyAfter('x', 300);
  pass();
  // First pause ended by the key after 300 ms, the second ran its full second.
  EXPECT_EQ(term().clock(), 1300);
  // The key is gone from both the terminal and the program's own queue, so a later prompt cannot
  // take it as its answer.
  EXPECT_EQ(term().pending(), 0u);
  EXPECT_EQ(rt.keys.nextKey(), 0);
}

// Records 5 and 9 both map A5. The index key ends with the record number, so the seek meets record
// 5 first, and the X on record 9 has no effect. Code A9 is no longer mapped and stays.
TEST_F(ZmienIndeksTest, OfTwoMappingRowsForOneCodeTheLowestRecordWins) {
  std::vector<MapRow> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back({"1", "A" + std::to_string(i), "", "N" + std::to_string(i)});
  rows[8].indeks = "A5";
  rows[8].sww = "X";
  writeMapping(rows);
  writeTarget("dow.dbf", {{"1", "A5"}, {"1", "A9"}});
  EXPECT_EQ(pass(), (Codes{pad("N5", 8), pad("A9", 8)}));
  EXPECT_EQ(lines(), (Codes{row(replaced("N5      ", "N5      "))}));
}

// For A5 the deleted record 2 would come before record 3 in the index, so the seek has to pass it
// over to reach N9.
TEST_F(ZmienIndeksTest, DeletedMappingRowsAreNeverUsed) {
  writeMapping({{"1", "A1", "", "N1", 0, "", true},
                {"1", "A5", "", "N5", 0, "", true},
                {"1", "A5", "", "N9", 0, "", false}});
  writeTarget("dow.dbf", {{"1", "A1"}, {"1", "A5"}});
  EXPECT_EQ(pass(), (Codes{pad("A1", 8), pad("N9", 8)}));
  EXPECT_EQ(lines(), (Codes{row(replaced("N9      ", "N9      "))}));
}

TEST_F(ZmienIndeksTest, DeletedTargetRowsKeepTheirCode) {
  writeMapping({{"1", "A1", "", "N1"}});
  writeTarget("dow.dbf", {{"1", "A1", true}, {"1", "A1"}, {"1", "A1", true}});
  EXPECT_EQ(pass(), (Codes{pad("A1", 8), pad("N1", 8), pad("A1", 8)}));
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(ZmienIndeksTest, ALongerNewCodeIsStoredCut) {
  writeMapping({{"1", "A1", "", "N123456789"}}, {{"MAG", 'C', 1},
                                                 {"INDEKS", 'C', 8},
                                                 {"NAZWA", 'C', 30},
                                                 {"NEW_INDEKS", 'C', 10},
                                                 {"ILOSC", 'N', 14, 3},
                                                 {"SWW", 'C', 1}});
  writeTarget("dow.dbf", {{"1", "A1"}});
  EXPECT_EQ(pass(), (Codes{"N1234567"}));
  EXPECT_EQ(lines(), (Codes{row(replaced("N1234567", "N123456789"))}));
}

// The seek text is the target's MAG + INDEKS at their widths, compared with
// the leading characters of the mapping keys (MAG + INDEKS + record number).
TEST_F(ZmienIndeksTest, UnequalCodeWidthsCompareADifferentStretchOfTheKey) {
  // With a target code of 4 characters the seek text is "1A1  ", which the key "1A1  XY     1"
  // begins with. With 10 characters, B1 gives "1B1" and eight blanks: six match the rest of INDEKS
  // and two the start of "   2". In the other row the x meets the first of those blanks, so
  // nothing is found.
  writeMapping({{"1", "A1  XY", "", "N1"}, {"1", "B1", "", "N2"}});
  // A shorter target code matches any mapping code that begins with it.
  writeTarget("dow.dbf", {{"1", "A1"}, {"1", "B1"}}, targetColumns(1, 4));
  EXPECT_EQ(pass(), (Codes{"N1  ", "N2  "}));
  DBCLOSEALL(rt);
  // A longer one reaches into the record-number part: "  " matches the
  // leading blanks of STR(RECNO(),4) for records below 100.
  writeTarget("as.dbf", {{"1", "B1"}, {"1", "B1      x"}}, targetColumns(1, 10));
  EXPECT_EQ(pass("as"), (Codes{pad("N2", 10), pad("B1      x", 10)}));
}

// A row is looked up once, with the code it had before the write. A second run over the same
// tables would turn the new B into C, so repeating a finished pass is not harmless.
TEST_F(ZmienIndeksTest, AChainIsNotFollowedWithinOneRun) {
  writeMapping({{"1", "A", "", "B"}, {"1", "B", "", "C"}});
  writeTarget("dow.dbf", {{"1", "A"}, {"1", "B"}});
  EXPECT_EQ(pass(), (Codes{pad("B", 8), pad("C", 8)}));
}

TEST_F(ZmienIndeksTest, EmptyTargetTableWritesNothing) {
  writeMapping({{"1", "A1", "", "N1"}});
  writeTarget("dow.dbf", {});
  EXPECT_EQ(pass(), Codes{});
  EXPECT_EQ(rt.screen.row(), 0);
  EXPECT_EQ(rt.screen.col(), 0);
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(ZmienIndeksTest, AMissingTargetFieldIsReportedByName) {
  writeMapping({{"1", "A1", "", "N1"}});
  writeTarget("dow.dbf", {{"1", "A1"}}, {{"NR", 'N', 5}, {"INDEKS", 'C', 8}});
  EXPECT_THROW(pass(), ProgramEnd);
  ASSERT_EQ(errors->reports.size(), 1u);
  EXPECT_EQ(errors->reports[0].text(), "Error BASE/1003  Variable does not exist: MAG");
  EXPECT_TRUE(errors->reports[0].canRetry);
}

// After the alert the empty area yields no rows, so there are no seeks and the call still returns
// true.
TEST_F(ZmienIndeksTest, AnEmptyTargetAreaGivesOneAlertForDbGoTop) {
  writeMapping({{"1", "A1", "", "N1"}});
  openMappingByOldCode(rt);
  DBSELECTAREA(rt, Value("2"));
  EXPECT_TRUE(ZMIEN_INDEKS(rt));
  ASSERT_EQ(errors->reports.size(), 1u);
  EXPECT_EQ(errors->reports[0].text(), "Error DBCMD/2001  Workarea not in use: DBGOTOP");
  EXPECT_TRUE(errors->reports[0].canDefault);
}

// No mapping is opened, so the seek fails anew for each of the three rows. A failed seek counts as
// not found, and the codes stay as they were.
TEST_F(ZmienIndeksTest, AnEmptyMappingAreaGivesOneAlertPerTargetRow) {
  writeTarget("dow.dbf", {{"1", "A1"}, {"1", "A2"}, {"1", "A3"}});
  DBSELECTAREA(rt, Value("2"));
  ASSERT_TRUE(DBUSEAREA(rt, false, {}, "dow", "aaa"));
  EXPECT_TRUE(ZMIEN_INDEKS(rt));
  DBCLOSEAREA(rt);
  ASSERT_EQ(errors->reports.size(), 3u);
  for (const auto& r : errors->reports) EXPECT_EQ(r.text(), "Error DBCMD/2001  Workarea not in use: DBSEEK");
  EXPECT_EQ(column("dow", "INDEKS"), (Codes{pad("A1", 8), pad("A2", 8), pad("A3", 8)}));
}

}  // namespace
