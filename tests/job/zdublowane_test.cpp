/*
 * Runs ZDUBLOWANE over small mapping tables and checks the printed report byte for byte, the marks
 * left in SWW and the errors recorded. A test writes mapkod with writeMapping, run() captures the
 * report, and marks() reads SWW back in record order. The job goes through the rows by NEW_INDEKS:
 * when a code repeats, its first row is listed unmarked (if it has a name), and the repeats are
 * listed and marked X. The expected text is built from kHeader, line() and expectedReport(), so a
 * change of layout belongs there too.
 */
#include "job/zdublowane.h"

#include "core/text.h"
#include "job_fixture.h"

namespace {

// The first bar, at column 43, stands over the bar of line(). The second, at 56, has no
// counterpart in a row, where the new code fills columns 45 to 52 and the quantity follows at
// once, from 53 to 65.
const std::string kHeader = "M INDEKS    NAZWA                          | NEW_INDEKS |   ILOSC  ";

// The line end goes before a row, not after it, so with no rows the closing part follows the
// dashes directly: twenty-one line ends, a form feed and one more line end.
std::string expectedReport(const std::vector<std::string>& lines) {
  std::string s = kHeader + "\r\n" + std::string(68, '-');
  for (const auto& l : lines) s += "\r\n" + l;
  for (int i = 0; i < 20; ++i) s += "\r\n";
  return s + "\r\n\f\r\n";
}

// A report line at the usual widths; `qty` is the 13-character quantity.
std::string line(const std::string& mag, const std::string& indeks, const std::string& nazwa,
                 const std::string& newIndeks, const std::string& qty) {
  return pad(mag, 1) + " " + pad(indeks, 8) + "  " + pad(nazwa, 30) + " | " + pad(newIndeks, 8) + qty;
}

const std::string kBlankQty(13, ' ');

class ZdublowaneTest : public JobTest {
 protected:
  std::string run() { return captureReport(ZDUBLOWANE); }
  // run() leaves mapkod open in area 1, so the areas are closed before the column is read. Checks
  // of the selected area or the record position must come before this call.
  std::vector<std::string> marks() {
    DBCLOSEALL(rt);
    return column("mapkod", "SWW");
  }
};

TEST_F(ZdublowaneTest, HeaderHasItsFixedColumns) {
  ASSERT_EQ(kHeader.size(), 67u);
  EXPECT_EQ(kHeader.find("INDEKS"), 2u);
  EXPECT_EQ(kHeader.find("NAZWA"), 12u);
  EXPECT_EQ(kHeader.find('|'), 43u);
  EXPECT_EQ(kHeader.find("NEW_INDEKS"), 45u);
  EXPECT_EQ(kHeader.rfind('|'), 56u);
  EXPECT_EQ(kHeader.find("ILOSC"), 60u);
}

TEST_F(ZdublowaneTest, NoDuplicatesGivesAnEmptyReportAndNoMarks) {
  writeMapping({{"1", "A1", "Jeden", "N1", 1}, {"1", "A2", "Dwa", "N2", 2}, {"2", "A1", "Trzy", "N3", 3}});
  EXPECT_EQ(run(), expectedReport({}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", " ", " "}));
  EXPECT_TRUE(errors->reports.empty());
  EXPECT_TRUE(dir.exists("mapkod_.ntx"));
}

// By new code the records stand in the order 2 (N1), 3 (N2), 1 (N3), so the top of the index is
// record 2.
TEST_F(ZdublowaneTest, LeavesTheTableOpenInAreaOneAtTheFirstRowByNewCode) {
  writeMapping({{"1", "A1", "x", "N3", 1}, {"1", "A2", "y", "N1", 2}, {"1", "A3", "z", "N2", 3}});
  run();
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_EQ(ALIAS(rt), "MAPKOD");
  EXPECT_EQ(RECNO(rt), 2);
  DBSKIP(rt, 1);
  EXPECT_EQ(RECNO(rt), 3);  // the index mapkod_ controls the order
}

TEST_F(ZdublowaneTest, GroupOfThreeListsAllAndMarksAllButTheFirst) {
  std::vector<MapRow> rows;
  for (int i = 1; i <= 9; ++i)
    rows.push_back({"1", "A" + std::to_string(i), "Nazwa " + std::to_string(i), "C" + std::to_string(i), double(i)});
  // Records count from 1, the vector from 0. B sorts before the remaining codes, C1 to C8, so the
  // group scattered over records 4, 7 and 9 is met first and in one piece.
  for (int i : {4, 7, 9}) rows[size_t(i - 1)].newIndeks = "B";
  writeMapping(rows);
  EXPECT_EQ(run(), expectedReport({line("1", "A4", "Nazwa 4", "B", "        4.000"),
                                   line("1", "A7", "Nazwa 7", "B", "        7.000"),
                                   line("1", "A9", "Nazwa 9", "B", "        9.000")}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", " ", " ", " ", " ", " ", "X", " ", "X"}));
}

TEST_F(ZdublowaneTest, FirstRowOfAGroupWithoutANameIsNotListedButStaysUnmarked) {
  std::vector<MapRow> rows;
  for (int i = 1; i <= 9; ++i)
    rows.push_back({"1", "A" + std::to_string(i), "Nazwa " + std::to_string(i), "C" + std::to_string(i), double(i)});
  for (int i : {4, 7, 9}) rows[size_t(i - 1)].newIndeks = "B";
  // This is record 4, which opens the group. Without a name it drops out of the list, yet its code
  // still counts: records 7 and 9 are taken as repeats of it.
  rows[3].nazwa = "";
  writeMapping(rows);
  EXPECT_EQ(run(), expectedReport({line("1", "A7", "Nazwa 7", "B", "        7.000"),
                                   line("1", "A9", "Nazwa 9", "B", "        9.000")}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", " ", " ", " ", " ", " ", "X", " ", "X"}));
}

// Blanks or a lone tab count as no code at all; otherwise records 1, 2 and 5 would form a group
// under the empty code. The old X on record 1 is cleared all the same.
TEST_F(ZdublowaneTest, BlankNewCodesAreNeitherListedNorMarked) {
  writeMapping({{"1", "A1", "a", "", 1, "X"},
                {"1", "A2", "b", "", 2},
                {"1", "A3", "c", "\t", 3},
                {"1", "A4", "d", "B", 4},
                {"1", "A5", "e", "", 5}});
  EXPECT_EQ(run(), expectedReport({}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", " ", " ", " ", " "}));
}

// Deleted rows are outside both the clearing and the comparison, so a deleted row does not turn
// its live partner into a repeat.
TEST_F(ZdublowaneTest, MarksOfEarlierRunsAreClearedButDeletedRowsKeepTheirs) {
  writeMapping({{"1", "A1", "a", "N1", 1, "X"},                // no longer a repeat: cleared
                {"1", "A2", "b", "N2", 2, "X", true},          // deleted: kept as it is
                {"1", "A3", "c", "N2", 3, " "},                // alone among the visible rows
                {"1", "A4", "d", "N4", 4, " ", true},          // deleted repeat of row 5
                {"1", "A5", "e", "N4", 5, " "}});
  EXPECT_EQ(run(), expectedReport({}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", "X", " ", " ", " "}));
}

TEST_F(ZdublowaneTest, QuantitiesUseTheZeroBlankPicture) {
  std::vector<ColumnSpec> cols = kMappingColumns;
  cols[4] = {"ILOSC", 'N', 16, 4};
  writeMapping({{"1", "A1", "a", "B", 0},
                {"1", "A2", "b", "B", 1234.5},
                {"1", "A3", "c", "B", -2},
                {"1", "A4", "d", "B", 1000000000},
                {"1", "A5", "e", "B", -100000000},
                {"1", "A6", "f", "B", 0.5},
                {"1", "A7", "g", "B", 0.0004},
                {"1", "A8", "h", "B", -0.0004},
                {"1", "A9", "i", "B", 999999999.999}},
               cols);
  // The picture has nine places before the point and three after it. Exactly 0 prints as blanks,
  // but 0.0004 is not zero and prints as 0.000, and -0.0004 also loses its sign. 1000000000 needs
  // ten places, as does -100000000 with its sign, so both turn into stars; 999999999.999 just
  // fits.
  EXPECT_EQ(run(), expectedReport({line("1", "A1", "a", "B", kBlankQty),
                                   line("1", "A2", "b", "B", "     1234.500"),
                                   line("1", "A3", "c", "B", "       -2.000"),
                                   line("1", "A4", "d", "B", "*********.***"),
                                   line("1", "A5", "e", "B", "*********.***"),
                                   line("1", "A6", "f", "B", "        0.500"),
                                   line("1", "A7", "g", "B", "        0.000"),
                                   line("1", "A8", "h", "B", "        0.000"),
                                   line("1", "A9", "i", "B", "999999999.999")}));
}

TEST_F(ZdublowaneTest, TheWarehouseIsNotPartOfTheComparison) {
  writeMapping({{"1", "A1", "Sruba", "N1", 10}, {"2", "A1", "Sruba", "N1", 20}, {"3", "A7", "Inna", "N1", 0}});
  EXPECT_EQ(run(), expectedReport({line("1", "A1", "Sruba", "N1", "       10.000"),
                                   line("2", "A1", "Sruba", "N1", "       20.000"),
                                   line("3", "A7", "Inna", "N1", kBlankQty)}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", "X", "X"}));
}

// The list follows the index while the marks are read in record order: N1 (records 2 and 4) is
// printed before N2 (records 1 and 3), and the X lands on records 4 and 3.
TEST_F(ZdublowaneTest, GroupsAreTakenInNewCodeOrderWhateverTheRecordOrder) {
  writeMapping({{"1", "A1", "a", "N2", 1},
                {"1", "A2", "b", "N1", 2},
                {"1", "A3", "c", "N2", 3},
                {"1", "A4", "d", "N1", 4},
                {"1", "A5", "e", "N3", 5}});
  EXPECT_EQ(run(), expectedReport({line("1", "A2", "b", "N1", "        2.000"),
                                   line("1", "A4", "d", "N1", "        4.000"),
                                   line("1", "A1", "a", "N2", "        1.000"),
                                   line("1", "A3", "c", "N2", "        3.000")}));
  EXPECT_EQ(marks(), (std::vector<std::string>{" ", " ", "X", "X", " "}));
}

// The first row with a new code is compared with the start value of the
// previous-row memory; a code that begins with it counts as a repeat, printed
// alone (no phantom previous row) and marked.
TEST_F(ZdublowaneTest, ACodeBeginningWithTheStartValueCountsAsARepeat) {
  writeMapping({{"1", "A1", "a", "&^&^%&^%", 1}, {"1", "A2", "b", "N2", 2}});
  EXPECT_EQ(run(), expectedReport({line("1", "A1", "a", "&^&^%&^%", "        1.000")}));
  EXPECT_EQ(marks(), (std::vector<std::string>{"X", " "}));
}

// A row takes its text widths from the fields, so a wider MAG shifts what follows. The quantity
// does not follow its field: stored with two decimals, it is still printed with three, in 13
// characters. The X is padded to the width of SWW.
TEST_F(ZdublowaneTest, ValuesKeepTheirStoredWidths) {
  std::vector<ColumnSpec> cols = {{"MAG", 'C', 2},        {"INDEKS", 'C', 10}, {"NAZWA", 'C', 12},
                                  {"NEW_INDEKS", 'C', 5}, {"ILOSC", 'N', 8, 2}, {"SWW", 'C', 3}};
  writeMapping({{"1", "A1", "Nazwa", "B", 1}, {"22", "A2", "Druga", "B", 2}}, cols);
  EXPECT_EQ(run(), expectedReport({pad("1", 2) + " " + pad("A1", 10) + "  " + pad("Nazwa", 12) + " | " + pad("B", 5) +
                                       "        1.000",
                                   "22 " + pad("A2", 10) + "  " + pad("Druga", 12) + " | " + pad("B", 5) +
                                       "        2.000"}));
  EXPECT_EQ(marks(), (std::vector<std::string>{"   ", "X  "}));
}

TEST_F(ZdublowaneTest, PolishBytesPassThroughUnchanged) {
  const std::string name = "\x97ruba \xA5\x86\xA9\x88";  // code page 852
  writeMapping({{"1", "A1", name, "B", 1}, {"1", "A2", name, "B", 2}});
  EXPECT_EQ(run(), expectedReport({line("1", "A1", name, "B", "        1.000"),
                                   line("1", "A2", name, "B", "        2.000")}));
}

TEST_F(ZdublowaneTest, EmptyTableGivesTheBareReport) {
  writeMapping({});
  EXPECT_EQ(run(), expectedReport({}));
  EXPECT_TRUE(errors->reports.empty());
}

// The second run meets the marks and the index file of the first. It has to clear the X on record
// 2 and set it again, and record 1 must stay unmarked.
TEST_F(ZdublowaneTest, RunningTwiceGivesTheSameReportAndMarks) {
  writeMapping({{"1", "A1", "a", "B", 1, "X"}, {"1", "A2", "b", "B", 2}, {"1", "A3", "c", "C", 3, "X"},
                {"1", "A4", "d", "B", 4, " ", true}});
  std::string first = run();
  auto firstMarks = marks();
  DBCLOSEALL(rt);
  EXPECT_EQ(run(), first);
  EXPECT_EQ(marks(), firstMarks);
  EXPECT_EQ(firstMarks, (std::vector<std::string>{" ", "X", " ", " "}));
}

// SWW is left out of the table. The error offers a retry but no default, and the run ends in
// ProgramEnd, unlike the DBCMD/2001 alerts of the held table, which do offer one.
TEST_F(ZdublowaneTest, AMissingFieldIsReportedByName) {
  writeMapping({{"1", "A1", "a", "B", 1}},
               {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30}, {"NEW_INDEKS", 'C', 8}, {"ILOSC", 'N', 14, 3}});
  EXPECT_THROW(run(), ProgramEnd);
  ASSERT_FALSE(errors->reports.empty());
  const ErrorReport& r = errors->reports.front();
  EXPECT_EQ(r.subsystem, "BASE");
  EXPECT_EQ(r.subcode, 1003);
  EXPECT_EQ(r.description, "Variable does not exist");
  EXPECT_EQ(r.operation, "SWW");
  EXPECT_TRUE(r.canRetry);
  EXPECT_FALSE(r.canDefault);
}

// SWW exists here, so the run gets past the missing-field error, and what fails is the + on the
// numeric NEW_INDEKS. The last report is examined, the one nearest to the end of the program.
TEST_F(ZdublowaneTest, ANumericCodeFieldIsAnArgumentErrorOfTheJoin) {
  writeMapping({{"1", "A1", "a", "", 1}},
               {{"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30}, {"NEW_INDEKS", 'N', 8}, {"ILOSC", 'N', 14, 3},
                {"SWW", 'C', 1}});
  EXPECT_THROW(run(), ProgramEnd);
  ASSERT_FALSE(errors->reports.empty());
  const ErrorReport& r = errors->reports.back();
  EXPECT_EQ(r.subsystem, "BASE");
  EXPECT_EQ(r.subcode, 1081);
  EXPECT_EQ(r.operation, "+");
}

// When another program holds the mapping table, the open fails quietly and
// every table command of the report meets an empty area; with Default the
// report still gets its frame.
TEST_F(ZdublowaneTest, MappingTableHeldElsewhereGivesWorkareaNotInUse) {
  writeMapping({{"1", "A1", "a", "B", 1}, {"1", "A2", "b", "B", 2}});
  Runtime other;
  recordErrors(other);
  installStorage(other);
  ASSERT_TRUE(DBUSEAREA(other, false, {}, "mapkod"));
  EXPECT_EQ(run(), expectedReport({}));
  ASSERT_GE(errors->reports.size(), 2u);
  EXPECT_EQ(errors->reports[0].oscode, 32);  // the quiet open
  // Report 0 is the quiet open, so the loop starts at 1. The list pins the order of the job's
  // table commands; one added, dropped or moved in ZDUBLOWANE changes it.
  std::vector<std::string> operations;
  for (size_t i = 1; i < errors->reports.size(); ++i) {
    EXPECT_EQ(errors->reports[i].subsystem, "DBCMD");
    EXPECT_EQ(errors->reports[i].subcode, 2001);
    EXPECT_EQ(errors->reports[i].description, "Workarea not in use");
    EXPECT_TRUE(errors->reports[i].canDefault);
    operations.push_back(errors->reports[i].operation);
  }
  EXPECT_EQ(operations, (std::vector<std::string>{"DBEVAL", "DBGOTOP", "DBCREATEINDEX", "ORDLISTCLEAR", "ORDLISTADD",
                                                  "DBGOTOP", "DBGOTOP"}));
  DBCLOSEALL(other);
}

}  // namespace
