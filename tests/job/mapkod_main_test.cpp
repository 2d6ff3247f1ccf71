/*
 * Runs MAIN from start to end on a headless terminal and compares what it leaves behind with
 * literal expectations: table fields, report bytes, screen rows and the files in the directory. A
 * test first writes its tables into the temporary directory, then hands runMain the keys, Esc for
 * the report viewer followed by the answer to the question, and last reads the results back from
 * disk and screen. The runtime is shared within a test, so its screen, work areas and memory
 * variables can still be inspected after MAIN returns, and a second run starts from what the first
 * one left.
 */
#include "job/mapkod_main.h"

#include <algorithm>
#include <filesystem>

#include "job_fixture.h"
#include "tools/sample_data.h"

namespace {

using Codes = std::vector<std::string>;

class MainTest : public JobTest {
 protected:
  // The base constructor has already set LOWER and ON, so these settings must come after it to
  // take effect. The job's procedures are registered here because runMain needs them.
  MainTest() {
    // The stock-keeping application's files keep whatever case it gave them.
    SET(rt, SET_FILECASE, "MIXED");
    SET(rt, SET_DIRCASE, "MIXED");
    SET(rt, SET_DELETED, "OFF");
    registerJob(rt);
  }

  // Sorted, because a directory iterator gives no fixed order and the tests compare with a literal
  // list.
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(utf8Name(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
  }

  // Screen rows that hold a replacement line, top to bottom.
  std::vector<std::string> replacementLines() {
    std::vector<std::string> out;
    // Sees just what is still on the screen: a line that scrolled off would be missing. The 22
    // lines of the sample run fit.
    for (int r = 0; r < rt.screen.rows(); ++r)
      if (rt.screen.rowText(r).rfind("zmieniam", 0) == 0) out.push_back(screenRow(r));
    return out;
  }
};

// The run ends with code 0 and must not create a report or an index on the way.
TEST_F(MainTest, WithoutTheMappingTableOnlyAMessageIsShown) {
  writeTarget("AS.DBF", {{"1", "A1"}});
  std::string before = dir.read("AS.DBF");
  EXPECT_EQ(runMain({}), 0);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(screenRow(r), r == 2 ? "Brak pliku mapkod.dbf" : "") << r;
  EXPECT_EQ(rt.screen.row(), 3);
  EXPECT_EQ(rt.screen.col(), 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"AS.DBF"}));
  EXPECT_EQ(dir.read("AS.DBF"), before);
}

TEST_F(MainTest, FullRunOnTheSampleDataReplacesExactlyTheMappedRows) {
  ASSERT_TRUE(writeSmallSample(rt, "."));
  EXPECT_EQ(runMain({27, 't'}), 0);
  EXPECT_TRUE(errors->reports.empty());

  auto p = [](const char* s) { return pad(s, 8); };
  EXPECT_EQ(column("AS", "INDEKS"),
            (Codes{p("N0001"), p("N0002"), p("N0003"), p("N0010"), p("N0005"), p("A0001"), p("A0007"),
                   p("A0008"), p("A0009"), p("A0010"), p("N0012"), p("A0012"), p("N0013"), p("N0014"),
                   p("A0015"), p("N0016"), p("A0001"), p("B0100"), p("A0001")}));
  EXPECT_EQ(column("DOW", "INDEKS"),
            (Codes{p("N0001"), p("N0002"), p("N0010"), p("N0001"), p("A0009"), p("A0007"), p("A0008"),
                   p("A0010"), p("A0001"), p("N0013"), p("A0015"), p("N0016"), p("A0001"), p("B0100"),
                   p("A0002"), p("N0014")}));
  EXPECT_EQ(column("MAPKOD", "SWW"),
            (Codes{" ", " ", " ", " ", " ", "X", "X", " ", "X", " ", " ", "X", " ", " ", " ", " ", " "}));

  // Converted before padding, since pad counts bytes: the first letter of this name takes two
  // bytes in UTF-8 but one in CP852, so padding first would leave the column at 29 characters.
  const std::string name1 = cp852("Śruba M6 ocynkowana");
  const std::string name6 = cp852("Śruba M6 ocynkowana (mag. 2)");
  const std::string name7 = cp852("Wkręt do drewna 4x40 (stary)");
  const std::string name9 = cp852("Wkręt 4x40 luzem");
  std::string report = "M INDEKS    NAZWA                          | NEW_INDEKS |   ILOSC  \r\n" + std::string(68, '-');
  report += "\r\n1 A0001     " + pad(name1, 30) + " | N0001   " + "      120.000";
  report += "\r\n2 A0001     " + pad(name6, 30) + " | N0001   " + "       35.000";
  report += "\r\n1 A0007     " + pad(name7, 30) + " | N0010   " + "       15.000";
  report += "\r\n2 A0009     " + pad(name9, 30) + " | N0010   " + "        7.250";
  // With the line end after the heading and the four ahead of the rows, these 21 make 26 line ends
  // before the form feed.
  for (int i = 0; i < 21; ++i) report += "\r\n";
  report += "\f\r\n";
  EXPECT_EQ(dir.read("zdublowa.prn"), report);

  // A replaced row shows the new code on both sides, a refused one keeps its old code on the left.
  // Rows without a line, such as A0008, keep their code too: 12 lines for the 19 records of
  // AS.DBF, 10 for the 16 of DOW.DBF.
  EXPECT_EQ(replacementLines(),
            (Codes{// AS.DBF
                   "zmieniam N0001    <- N0001", "zmieniam N0002    <- N0002", "zmieniam N0003    <- N0003",
                   "zmieniam N0010    <- N0010", "zmieniam N0005    <- N0005",
                   "zmieniam A0001    <- N0001          NIE ZMIENIE", "zmieniam A0007    <- N0010          NIE ZMIENIE",
                   "zmieniam A0009    <- N0010          NIE ZMIENIE", "zmieniam N0012    <- N0012",
                   "zmieniam N0013    <- N0013", "zmieniam N0014    <- N0014", "zmieniam N0016    <- N0016",
                   // DOW.DBF
                   "zmieniam N0001    <- N0001", "zmieniam N0002    <- N0002", "zmieniam N0010    <- N0010",
                   "zmieniam N0001    <- N0001", "zmieniam A0009    <- N0010          NIE ZMIENIE",
                   "zmieniam A0007    <- N0010          NIE ZMIENIE", "zmieniam A0001    <- N0001          NIE ZMIENIE",
                   "zmieniam N0013    <- N0013", "zmieniam N0016    <- N0016", "zmieniam N0014    <- N0014"}));
  EXPECT_TRUE(dir.exists("mapkod.ntx"));
  EXPECT_TRUE(dir.exists("mapkod_.ntx"));
  EXPECT_FALSE(rt.memvars.exists("PLIK"));
  EXPECT_TRUE(rt.memvars.exists("STACJA"));
  // column() reselects the area it found, so the calls above do not disturb what is checked here.
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_FALSE(USED(rt));
}

TEST_F(MainTest, AnsweringNoLeavesTheTargetsUntouched) {
  ASSERT_TRUE(writeSmallSample(rt, "."));
  const std::string as = dir.read("AS.DBF"), dow = dir.read("DOW.DBF");
  EXPECT_EQ(runMain({27, 'n'}), 0);
  EXPECT_EQ(dir.read("AS.DBF"), as);
  EXPECT_EQ(dir.read("DOW.DBF"), dow);
  EXPECT_TRUE(dir.exists("mapkod_.ntx"));
  EXPECT_TRUE(dir.exists("zdublowa.prn"));
  // This index belongs to the replacement pass, so its absence shows that the pass never began.
  EXPECT_FALSE(dir.exists("mapkod.ntx"));
  DBCLOSEALL(rt);
  // Index 5 is record 6: the marks are stored before the question, so answering no does not take
  // them back.
  EXPECT_EQ(column("MAPKOD", "SWW")[5], "X");
}

TEST_F(MainTest, OnlyTheTablesPresentAreProcessed) {
  writeMapping({{"1", "A1", "", "N1"}}, kMappingColumns, "MAPKOD.DBF");
  writeTarget("DOW.DBF", {{"1", "A1"}});
  EXPECT_EQ(runMain({27, 'T'}), 0);
  EXPECT_TRUE(errors->reports.empty());
  EXPECT_EQ(column("DOW", "INDEKS"), (Codes{pad("N1", 8)}));
  EXPECT_EQ(replacementLines(), (Codes{"zmieniam N1       <- N1"}));

  // Now neither target is there, which must not raise an error report either.
  std::filesystem::remove(dir.path() + "/DOW.DBF");
  EXPECT_EQ(runMain({27, 'T'}), 0);
  EXPECT_TRUE(errors->reports.empty());
  EXPECT_TRUE(dir.exists("mapkod.ntx"));
}

TEST_F(MainTest, ATargetHeldByAnotherProgramGivesOneAlertAndTheRunGoesOn) {
  writeMapping({{"1", "A1", "", "N1"}}, kMappingColumns, "MAPKOD.DBF");
  // Two records, so that an alert repeated per record would show up as more than one.
  writeTarget("AS.DBF", {{"1", "A1"}, {"1", "A1"}});
  writeTarget("DOW.DBF", {{"1", "A1"}});
  Runtime other;
  recordErrors(other);
  installStorage(other);
  ASSERT_TRUE(DBUSEAREA(other, false, {}, "AS.DBF"));
  EXPECT_EQ(runMain({27, 'T'}), 0);
  std::vector<std::string> alerts;
  // The refused open itself is reported quietly and filtered out; what remains is the first
  // command that finds no table in the area.
  for (const auto& r : errors->reports)
    if (!isQuietReport(r)) alerts.push_back(r.text());
  EXPECT_EQ(alerts, (std::vector<std::string>{"Error DBCMD/2001  Workarea not in use: DBGOTOP"}));
  EXPECT_EQ(column("DOW", "INDEKS"), (Codes{pad("N1", 8)}));
  // The other runtime must let go of AS.DBF before column() can open it.
  DBCLOSEALL(other);
  EXPECT_EQ(column("AS", "INDEKS"), (Codes{pad("A1", 8), pad("A1", 8)}));
}

TEST_F(MainTest, RunningTwiceGivesTheSameMarksAndReport) {
  ASSERT_TRUE(writeSmallSample(rt, "."));
  EXPECT_EQ(runMain({27, 'n'}), 0);
  const std::string report = dir.read("zdublowa.prn");
  DBCLOSEALL(rt);
  const Codes marks = column("MAPKOD", "SWW");
  // This run meets the marks of the first one already in MAPKOD.DBF, so equal results show that
  // they neither add up nor alter the report.
  EXPECT_EQ(runMain({27, 'n'}), 0);
  EXPECT_EQ(dir.read("zdublowa.prn"), report);
  DBCLOSEALL(rt);
  EXPECT_EQ(column("MAPKOD", "SWW"), marks);
}

}  // namespace
