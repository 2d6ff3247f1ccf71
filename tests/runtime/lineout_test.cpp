/*
 * Checks how the runtime's line output reaches the screen and the printer file. SET chooses the
 * targets, qout and qqout send the text, and setting SET_PRINTFILE to an empty name closes the
 * file. The tests close it before reading it back, because output may still be buffered until
 * then. Failures are gathered by a recorder and compared as reports.
 */
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "runtime/set.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/testing.h"

TEST(LineOutput, QoutPutsTheLineBreakAheadAndJoinsWithBlanks) {
  Runtime rt;
  rt.out.qqout(rt, {Value("head")});
  rt.out.qout(rt, {Value("a"), Value("b")});
  // With no values the line break is still written, which is why the cursor ends at row 2, column
  // 0.
  rt.out.qout(rt, {});
  EXPECT_EQ(rt.screen.rowText(0).substr(0, 4), "head");
  EXPECT_EQ(rt.screen.rowText(1).substr(0, 3), "a b");
  EXPECT_EQ(rt.screen.row(), 2);
  EXPECT_EQ(rt.screen.col(), 0);
}

TEST(LineOutput, PrinterFileHoldsExactlyTheBytesAndOverwriteEmptiesIt) {
  TempDir dir;
  Runtime rt;
  dir.write("rep.prn", "old contents");
  SET(rt, SET_PRINTFILE, "rep.prn", false);
  SET(rt, SET_CONSOLE, false);
  SET(rt, SET_PRINTER, true);
  rt.out.qqout(rt, {Value("H")});
  rt.out.qout(rt, {Value("x\x0c")});
  // Supplies the final CR LF: qout breaks the line before its text, so the line with x would
  // otherwise end without one.
  rt.out.qout(rt, {});
  SET(rt, SET_CONSOLE, true);
  SET(rt, SET_PRINTER, false);
  SET(rt, SET_PRINTFILE, "");
  EXPECT_EQ(dir.read("rep.prn"), "H\r\nx\x0c\r\n");
  EXPECT_EQ(rt.screen.rowText(0).find_first_not_of(' '), std::string::npos);  // nothing on screen

  // Append keeps what is there; a name without extension gets ".prn".
  SET(rt, SET_PRINTFILE, "rep.prn", true);
  SET(rt, SET_PRINTER, true);
  rt.out.qqout(rt, {Value("+")});
  SET(rt, SET_PRINTFILE, "");
  EXPECT_EQ(dir.read("rep.prn"), "H\r\nx\x0c\r\n+");
  SET(rt, SET_PRINTFILE, "noext");
  // Nothing was printed in between, so the file must be created when the name is set, not at the
  // first write.
  SET(rt, SET_PRINTFILE, "");
  EXPECT_TRUE(dir.exists("noext.prn"));
}

TEST(LineOutput, MarginGoesAheadOfEachPrinterLine) {
  TempDir dir;
  Runtime rt;
  SET(rt, SET_PRINTFILE, "m.prn");
  SET(rt, SET_PRINTER, true);
  SET(rt, SET_MARGIN, Value(2));
  rt.out.qout(rt, {Value("a")});
  // The margin is written only ahead of text, so this empty line gets no blanks.
  rt.out.qout(rt, {});
  rt.out.qout(rt, {Value("b")});
  SET(rt, SET_PRINTFILE, "");
  EXPECT_EQ(dir.read("m.prn"), "\r\n  a\r\n\r\n  b");
}

TEST(LineOutput, PrinterFileThatCannotBeCreatedIsReported) {
  TempDir dir;
  Runtime rt;
  auto& errs = recordErrors(rt);
  SET(rt, SET_PRINTFILE, "nodir\\x.prn");
  ASSERT_EQ(errs.reports.size(), 1u);
  EXPECT_EQ(errs.reports[0].subsystem, "BASE");
  EXPECT_EQ(errs.reports[0].subcode, 2014);
  EXPECT_TRUE(errs.reports[0].canRetry);
  EXPECT_TRUE(errs.reports[0].canDefault);
  // After the recorded error no file may count as open.
  EXPECT_FALSE(rt.out.printerOpen());
}

// A printer file on a disk that fills up: the loss is reported once, at the
// write or the close that failed, the rest of that file's output is dropped,
// and the next printer file starts afresh.
TEST(LineOutput, LostPrinterOutputIsReportedOnceAndClearedByTheNextFile) {
  struct Case {
    const char* name;
    // Three lines are few enough to stay buffered, so operation 2 is the write made by the close
    // and 3 the close itself. With 30000 lines of 22 bytes the buffer overflows early, and
    // operation 3 is a write during printing.
    int failAt;  // counted on rep.prn: 1 create, then writes, then close
    int lines;
  } cases[] = {{"the close's last write", 2, 3}, {"a write while printing", 3, 30000}, {"the close", 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FaultyFileSystem fs;
    // Only rep.prn is counted, so other files cannot shift failAt. The name rep2.prn does not
    // match.
    fs.watch = [](const std::string& p) { return p.find("rep.prn") != std::string::npos; };
    fs.failAt = c.failAt;
    fs.sticky = true;
    fs.onlyWrites = true;
    fs.fault.ioCode = os::OS_NO_SPACE;
    // fs is declared before rt and so outlives it, as the runtime works through it.
    Runtime rt(nullptr, fs);
    auto& errs = recordErrors(rt);
    SET(rt, SET_PRINTFILE, "rep.prn");
    SET(rt, SET_CONSOLE, false);
    SET(rt, SET_PRINTER, true);
    for (int i = 0; i < c.lines; ++i) rt.out.qout(rt, {Value("a line of the report")});
    SET(rt, SET_PRINTFILE, "");
    ASSERT_EQ(errs.reports.size(), 1u);
    EXPECT_EQ(errs.reports[0].text(), "Error BASE/2016  Write error: rep.prn");
    EXPECT_EQ(errs.reports[0].dosLine(), "(DOS Error 39)");
    // The flag outlasts the close, so a caller can still ask afterwards; opening the next file
    // clears it, before anything is written.
    EXPECT_TRUE(rt.out.printerOutputLost());
    fs.failAt = 0;
    SET(rt, SET_PRINTFILE, "rep2.prn");
    EXPECT_FALSE(rt.out.printerOutputLost());
    rt.out.qout(rt, {Value("x")});
    SET(rt, SET_PRINTFILE, "");
    EXPECT_FALSE(rt.out.printerOutputLost());
    EXPECT_EQ(dir.read("rep2.prn"), "\r\nx");
    EXPECT_EQ(errs.reports.size(), 1u);
  }
}
