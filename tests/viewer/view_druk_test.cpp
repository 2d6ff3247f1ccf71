// Report capture: the bytes of the report file, freeing its name, the
// viewer on it, and the PDF step after the viewer closes.
#include "viewer/view_druk.h"

#include <memory>

#include "console/console.h"
#include "core/files.h"
#include "runtime/lineout.h"
#include "runtime/set.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

class ViewDrukTest : public ViewerFixture {
 protected:
  ViewDrukTest() {
    registerViewer(rt);
    // A report in the shape of the duplicate-code report: a header written
    // with QQOUT, lines with QOUT, code page 852 bytes, a form feed at the end.
    rt.procs.add("RAPORT", [this](Runtime& r, ProcArgs& a) -> Value {
      ++reportCalls;
      reportArgs = a;
      // QOUT writes its CR LF ahead of the text and QQOUT writes none, so the header starts at
      // byte 0. The closing empty QOUT is what ends the form feed line, and two values in one call
      // are separated by a blank.
      r.out.qqout(r, {Value("M INDEKS")});
      r.out.qout(r, {Value("line 1")});
      r.out.qout(r, {Value("\xa5\xbe\x88"), Value("two args")});
      r.out.qqout(r, {Value("")});
      r.out.qout(r, {});
      r.out.qout(r, {Value("\x0c")});
      r.out.qout(r, {});
      // The arguments were copied into reportArgs above, so this change cannot show there; it is
      // meant to be looked for in the caller's array.
      if (!a.empty()) a[0] = Value("changed");
      return Value();
    });
    rt.procs.add("PUSTY", [](Runtime&, ProcArgs&) -> Value { return Value(); });
    rt.memvars.declarePublic("STACJA", Value(3));
    rt.memvars.declarePublic("PLIK", Value("zdublowa.prn"));
    rt.procs.add("PDF_ZENTA", [this](Runtime& r, ProcArgs& a) -> Value {
      // PLIK and PLIK_WYN are read during the call because VIEW_DRUK sets them only for its
      // duration.
      pdfCalls.push_back(r.var("PLIK").str() + "|" + a.at(0).str() + "|" +
                         r.var("PLIK_WYN").str());
      return Value("PDF/x.pdf");
    });
  }

  static constexpr const char* kReport = "M INDEKS\r\nline 1\r\n\xa5\xbe\x88 two args\r\n\r\n\x0c\r\n";

  std::vector<std::string> screenRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(rt.screen.rowText(r));
    return rows;
  }

  int reportCalls = 0;
  ProcArgs reportArgs;
  std::vector<std::string> pdfCalls;
};

TEST_F(ViewDrukTest, ReportFileHoldsExactlyTheReportBytes) {
  for (bool aaa : {false, true}) {
    SCOPED_TRACE(aaa ? "with AAA.111" : "without marker files");
    // The marker file stays in the directory, so the pass without it has to come first.
    if (aaa) dir.write("AAA.111", "");
    shots.clear();
    type({kShot});
    EXPECT_TRUE(VIEW_DRUK(rt, "Raport", "zdublowa.prn"));
    // With the marker, the procedure name heads the file in the letter case of the call, although
    // the procedure itself is registered as RAPORT.
    const std::string head = aaa ? "Raport\r\n" : "";
    EXPECT_EQ(dir.read("zdublowa.prn"), head + kReport);
    // The viewer showed that file.
    ASSERT_EQ(shots.size(), 1u);
    std::vector<std::string> lines = {"M INDEKS", "line 1", "\xa5\xbe\x88 two args", "", "\x0c"};
    if (aaa) lines.insert(lines.begin(), "Raport");
    EXPECT_EQ(shots[0].rows, window(lines, statusLine("zdublowa.prn")));
    // Line output is back on the screen only, and nothing of the report
    // reached the screen.
    EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
    EXPECT_FALSE(rt.settings.on(SET_PRINTER));
    EXPECT_FALSE(rt.out.printerOpen());
    for (const auto& row : screenRows()) EXPECT_EQ(row.find("line 1"), std::string::npos);
  }
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(ViewDrukTest, EmptyReportLeavesAnEmptyFileShownAsAnEmptyScreen) {
  // The old content has to go even though the report procedure writes nothing, or the viewer would
  // show a stale report.
  dir.write("zdublowa.prn", "an older report\r\n");
  type({kShot});
  VIEW_DRUK(rt, "pusty", "zdublowa.prn");
  EXPECT_TRUE(dir.exists("zdublowa.prn"));
  EXPECT_EQ(dir.read("zdublowa.prn"), "");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].rows, window({}, statusLine("zdublowa.prn")));
}

TEST_F(ViewDrukTest, FallbackNames) {
  // The number replaces the last two characters of the name and the extension stays: "zdublowa"
  // with 51 gives "zdublo51". One or two characters are used up completely, so "a" and "ab" leave
  // just the number.
  struct Case {
    const char* name;
    int k;
    const char* want;
  } cases[] = {
      {"zdublowa.prn", 51, "zdublo51.prn"}, {"zdublowa.prn", 99, "zdublo99.prn"},
      {"a.prn", 51, "51.prn"},              {"ab.prn", 52, "52.prn"},
      {"abcdefg.txt", 60, "abcde60.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(fallbackReportName(c.name, c.k), c.want) << c.name;
}

TEST_F(ViewDrukTest, NameHeldByAnotherProgramFallsBackToTheNextFreeName) {
  // Only names held open are skipped. In the third case zdublo51.prn exists but nobody holds it,
  // so it is replaced and no further number is tried.
  struct Case {
    std::string name;
    std::vector<std::string> held;      // kept open elsewhere
    std::vector<std::string> leftOver;  // exist, but can be deleted
    std::string want;
  } cases[] = {
      {"zdublowa.prn", {"zdublowa.prn"}, {}, "zdublo51.prn"},
      {"zdublowa.prn", {"zdublowa.prn", "zdublo51.prn"}, {}, "zdublo52.prn"},
      {"zdublowa.prn", {"zdublowa.prn"}, {"zdublo51.prn"}, "zdublo51.prn"},
      {"a.prn", {"a.prn"}, {}, "51.prn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // A new directory for each case keeps one case's report from counting as a leftover in the
    // next.
    TempDir fresh;
    shots.clear();
    // Another program: its own file service, whose opens conflict with ours.
    Files other(rt.settings);
    std::vector<int> handles;
    for (const auto& h : c.held) {
      fresh.write(h, "held by another program\r\n");
      // A shared read handle is enough to hold a name: the report cannot replace the file while it
      // is open.
      handles.push_back(other.open(h, FO_READ | FO_SHARED).handle);
      ASSERT_GE(handles.back(), 0);
    }
    for (const auto& l : c.leftOver) fresh.write(l, "left over\r\n");
    type({kShot});
    VIEW_DRUK(rt, "RAPORT", c.name);
    EXPECT_EQ(fresh.read(c.want), kReport);
    for (const auto& h : c.held) {
      if (h != c.want) {
        EXPECT_EQ(fresh.read(h), "held by another program\r\n");
      }
    }
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].rows[24], statusLine(c.want));
    for (int h : handles) other.close(h);
  }
}

TEST_F(ViewDrukTest, ReportThatCannotBeWrittenUnderAnyNameIsNotShown) {
  // Every name is held: the report has nowhere to go, and the file that is
  // there is somebody else's older one, which must not be shown as this one.
  Files other(rt.settings);
  std::vector<std::string> names{"zdublowa.prn"};
  // Numbers 51 to 99 give 49 names, 50 together with the original, which is the whole range the
  // fallback can try.
  for (int k = 51; k <= 99; ++k) names.push_back(fallbackReportName("zdublowa.prn", k));
  std::vector<int> handles;
  for (const auto& n : names) {
    dir.write(n, "old\r\n");
    handles.push_back(other.open(n, FO_READ | FO_SHARED).handle);
  }
  // The enabling file and the request are both present, so the missing report is the only thing
  // left to keep the PDF step from running.
  dir.write("PDF.TXT", "");
  dir.write("PDF03.TXT", "request");
  type({kShot});
  EXPECT_TRUE(VIEW_DRUK(rt, "RAPORT", "zdublowa.prn"));
  EXPECT_EQ(reportCalls, 1) << "the report procedure still runs";
  EXPECT_TRUE(shots.empty()) << "no viewer";
  EXPECT_TRUE(pdfCalls.empty());
  EXPECT_EQ(dir.read("zdublowa.prn"), "old\r\n");
  ASSERT_FALSE(errors->reports.empty());
  EXPECT_EQ(errors->reports[0].oscode, os::OS_SHARING_VIOLATION);
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  for (int h : handles) other.close(h);
}

TEST_F(ViewDrukTest, ReportCutShortByAFullDiskIsReportedAndNotShown) {
  // The disk fills at the report file's first write (at its close, the
  // report being small) and at a later one, when the report is long.
  for (bool longReport : {false, true}) {
    SCOPED_TRACE(longReport ? "long report" : "short report");
    errors->reports.clear();
    shots.clear();
    // Only operations on the report file are counted and made to fail; other files go on working.
    fs.watch = [](const std::string& path) { return path.find("zdublowa.prn") != std::string::npos; };
    fs.calls = fs.failures = 0;
    // Call 1 is the create and call 2 the first write. The short report fails at 2, while for the
    // long one call 2 succeeds and 3 fails.
    fs.failAt = longReport ? 3 : 2;  // after the create (and a first write)
    fs.sticky = true;
    fs.onlyWrites = true;
    rt.procs.add("DLUGI", [](Runtime& r, ProcArgs&) -> Value {
      // Each line is 13 characters plus CR LF, so 20000 of them make 300000 bytes, enough to force
      // writes while the report is still running.
      for (int i = 0; i < 20000; ++i) r.out.qout(r, {Value("linia raportu")});
      return Value();
    });
    type({kShot});
    EXPECT_TRUE(VIEW_DRUK(rt, longReport ? "DLUGI" : "RAPORT", "zdublowa.prn"));
    // One report is expected although the procedure keeps printing after the failure; the lines
    // that follow must not raise it again.
    ASSERT_EQ(errors->reports.size(), 1u);
    const ErrorReport& r = errors->reports[0];
    EXPECT_EQ(r.text(), "Error BASE/2016  Write error: zdublowa.prn");
    EXPECT_EQ(r.dosLine(), "(DOS Error 39)");
    EXPECT_FALSE(r.canRetry);
    EXPECT_TRUE(r.canDefault);
    EXPECT_TRUE(shots.empty()) << "no viewer on a report cut short";
    // The part already written is deleted, so that nobody takes it for a complete report.
    EXPECT_FALSE(dir.exists("zdublowa.prn"));
    EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
    EXPECT_FALSE(rt.settings.on(SET_PRINTER));
    EXPECT_FALSE(rt.out.printerOpen());
    // Failures are switched off again before anything else touches the files.
    fs.failAt = 0;
  }
}

TEST_F(ViewDrukTest, ReportProcedureGetsItsOwnCopiesOfTheArguments) {
  // The first two values are the procedure and the file name. Of the four that follow, three are
  // passed on and "4th" is dropped.
  ProcArgs call{Value("raport"), Value("r.prn"), Value("first"), Value(2), Value(true), Value("4th")};
  rt.procs.call(rt, "VIEW_DRUK", call);
  ASSERT_EQ(reportArgs.size(), 3u);
  EXPECT_EQ(reportArgs[0].str(), "first");
  EXPECT_EQ(reportArgs[1].num(), 2);
  EXPECT_TRUE(reportArgs[2].log());
  EXPECT_EQ(call[2].str(), "first") << "the change stays in VIEW_DRUK's copy";

  ProcArgs two{Value("raport"), Value("r.prn")};
  rt.procs.call(rt, "VIEW_DRUK", two);
  // With nothing after the file name the procedure gets an empty list, not three empty values.
  EXPECT_TRUE(reportArgs.empty());
  EXPECT_EQ(reportCalls, 2);
}

TEST_F(ViewDrukTest, EmptyProcedureNameShowsTheExistingFileUnchanged) {
  // The second name has no extension and exists just like that, so it must be opened as given,
  // without .prn added. The procedure name of two blanks counts as empty.
  for (const char* name : {"stary.prn", "STARY"}) {
    SCOPED_TRACE(name);
    dir.write(name, "kept\r\n");
    shots.clear();
    type({kShot});
    VIEW_DRUK(rt, "  ", name);
    EXPECT_EQ(reportCalls, 0);
    EXPECT_EQ(dir.read(name), "kept\r\n");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].rows[0], pad("kept"));
  }
}

TEST_F(ViewDrukTest, MissingFileGivesAOneSecondMessageAndNoViewer) {
  dir.write("PDF.TXT", "");
  dir.write("PDF03.TXT", "request");
  type({kShot});
  // Time is taken from the terminal's own clock, the one the scripted keys are timed by.
  const int64_t before = term().clock();
  VIEW_DRUK(rt, "", "brak.prn");
  EXPECT_TRUE(shots.empty());
  EXPECT_GE(term().clock() - before, 1000) << "the message stood for a second";
  EXPECT_TRUE(pdfCalls.empty()) << "no report file, no PDF";
  EXPECT_TRUE(dir.exists("PDF03.TXT"));
}

TEST_F(ViewDrukTest, NameWithoutExtensionIsShownUnderTheNameWritten) {
  type({kShot});
  VIEW_DRUK(rt, "RAPORT", "raport");
  // Writing adds .prn to a bare name, and the viewer has to be given the completed name, since no
  // file called "raport" exists.
  EXPECT_EQ(dir.read("raport.prn"), kReport);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].rows[24], statusLine("raport.prn"));
}

TEST_F(ViewDrukTest, ScreenUnderTheMessageWindowsIsRestored) {
  // Each row has its own letter, 'a' for row 0 to 'y' for row 24, so a row put back in the wrong
  // place is noticed.
  for (int r = 0; r < 25; ++r) SAY(rt, r, 0, std::string(80, char('a' + r)), "GR/B");
  const std::vector<std::string> before = screenRows();
  // This file makes VIEW_DRUK show its message about working on a copy, which adds another window
  // to be restored.
  dir.write("KOPIA.TXT", "");
  type({kShot});
  const int64_t t0 = term().clock();
  VIEW_DRUK(rt, "RAPORT", "zdublowa.prn");
  EXPECT_EQ(screenRows(), before);
  // Row text carries no colours, so one cell's attribute is compared separately.
  EXPECT_EQ(rt.screen.at(17, 40).attr, colorAttr("GR/B"));
  EXPECT_FALSE(rt.screen.cursorVisible());
  EXPECT_GE(term().clock() - t0, 1000) << "PRACUJESZ NA KOPII stood for a second";
  ASSERT_EQ(shots.size(), 1u);
}

TEST_F(ViewDrukTest, PdfStepRunsOnlyWithAllThreeConditions) {
  struct Case {
    const char* enabler;  // nullptr: none
    bool request;
    bool called;
  } cases[] = {
      {nullptr, true, false},   {"PDF.TXT", false, false}, {"PDF.TXT", true, true},
      {"zefir.exe", true, true}, {"TORBAN4_C.EXE", true, true}, {"WIRGO4.EXE", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabler ? c.enabler : "no enabling file");
    TempDir fresh;
    pdfCalls.clear();
    if (c.enabler) fresh.write(c.enabler, "");
    if (c.request) fresh.write("PDF03.TXT", "request");
    // A copy is taken because PLIK itself may change while VIEW_DRUK runs; the check after the
    // call expects the old name back.
    const Value plik = *rt.memvars.find("PLIK");
    VIEW_DRUK(rt, "RAPORT", plik.str());
    if (c.called) {
      EXPECT_EQ(pdfCalls, std::vector<std::string>{"zdublowa.prn|zdublowa.prn|PDF03.TXT"});
      EXPECT_FALSE(fresh.exists("PDF03.TXT")) << "the request is consumed";
    } else {
      EXPECT_TRUE(pdfCalls.empty());
      EXPECT_EQ(fresh.exists("PDF03.TXT"), c.request) << "a request is left in place";
    }
    EXPECT_EQ(rt.memvars.find("PLIK")->str(), "zdublowa.prn");
    EXPECT_EQ(rt.memvars.find("PLIK_WYN"), nullptr) << "released when VIEW_DRUK returns";
  }
}

TEST_F(ViewDrukTest, PdfStepConvertsTheFallbackFileAndKeepsPlik) {
  Files other(rt.settings);
  dir.write("zdublowa.prn", "held\r\n");
  // Holding the original name forces the report into zdublo51.prn. PLIK must name that file while
  // PDF_ZENTA runs and zdublowa.prn again afterwards.
  int h = other.open("zdublowa.prn", FO_READ).handle;
  dir.write("PDF.TXT", "");
  dir.write("PDF03.TXT", "request");
  VIEW_DRUK(rt, "RAPORT", "zdublowa.prn");
  EXPECT_EQ(pdfCalls, std::vector<std::string>{"zdublo51.prn|zdublo51.prn|PDF03.TXT"});
  EXPECT_EQ(rt.memvars.find("PLIK")->str(), "zdublowa.prn");
  other.close(h);
}

TEST_F(ViewDrukTest, UnknownReportProcedureIsReportedAndOutputRestored) {
  VIEW_DRUK(rt, "NIEMA", "n.prn");
  ASSERT_EQ(errors->reports.size(), 1u);
  EXPECT_EQ(errors->reports[0].subcode, 1001);
  // The failed call must not skip the way back: the console is on again and the printer file
  // closed, just as after a report that ran.
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  EXPECT_FALSE(rt.out.printerOpen());
  EXPECT_EQ(dir.read("n.prn"), "");
}

}  // namespace
