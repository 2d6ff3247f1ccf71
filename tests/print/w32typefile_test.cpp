// The graphic printer path: lines, pages, fonts and positions of a printed
// report, read back from the recording printer.
#include "print/w32typefile.h"

#include <filesystem>

#include <algorithm>

#include "core/files.h"
#include "core/settings.h"
#include "tests/print/print_fixture.h"

namespace {

class W32TypeFileTest : public PrintFixture {
 protected:
  void print(const std::string& content, long first = 0, long last = 999999, int margin = 0) {
    dir.write("r.prn", content);
    W32TYPEFILE(rt, Value("r.prn"), "testq", margin, first, last, services().newDevice);
  }
  std::vector<PrintEvent> texts() const { return record->texts(); }
};

TEST_F(W32TypeFileTest, LinesAreOneSixthInchApartWithTheirBottomEdgeOnThePosition) {
  print("\r\nfirst\r\nsecond\r\n");
  const auto lines = printedLines(*record);
  ASSERT_EQ(lines.size(), 2u);
  // Offsets of 100 units: the first (empty) line lies on the top margin.
  EXPECT_EQ(lines[0], (PrintedLine{1, 200, 100, "first"}));
  EXPECT_EQ(lines[1], (PrintedLine{1, 300, 100, "second"}));
  EXPECT_EQ(texts()[0].font, (os::FontRequest{"Courier New", -100, 60, 400, false, false}));
  EXPECT_TRUE(record->finished());
  EXPECT_EQ(record->events.front().text, "testq");
  const auto doc = std::find_if(record->events.begin(), record->events.end(),
                                [](const PrintEvent& e) { return e.kind == PrintEvent::BeginDoc; });
  ASSERT_NE(doc, record->events.end());
  EXPECT_EQ(doc->text, "Win32Prn(Doc name in Printer Properties)");
}

TEST_F(W32TypeFileTest, ATopMarginBelowOneHundredUnitsIsRaisedByTheCharacterHeight) {
  os::DeviceCaps caps = RecordingPrinterDevice::defaultCaps();
  caps.offsetY = 50;
  dir.write("r.prn", "x\r\n");
  W32TYPEFILE(rt, Value("r.prn"), "testq", 0, 0, 999999, [&](const std::string& name) {
    return std::make_unique<RecordingPrinterDevice>(name, record, caps);
  });
  // Character height of 12-point Courier New at 600 per inch: 113.
  EXPECT_EQ(printedLines(*record).at(0).y, 50 + 113);
}

TEST_F(W32TypeFileTest, MarginMovesEveryLineTwelveUnitsPerCharacter) {
  print("one\r\ntwo\r\n", 0, 999999, 5);
  const auto lines = printedLines(*record);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x, 160);  // the first line too
  EXPECT_EQ(lines[1].x, 160);
}

TEST_F(W32TypeFileTest, FormFeedAmongTheLastEightBytesAddsNoPage) {
  // The duplicate-code report ends with CR LF, a form feed, CR LF.
  print("\r\nM INDEKS\r\n-----\r\n\x0c\r\n");
  EXPECT_EQ(record->pages(), 1);
  EXPECT_TRUE(record->finished());

  record->events.clear();
  print("A\r\n\x0c\r\nB and more than seven bytes\r\n");
  EXPECT_EQ(record->pages(), 2);
  const auto lines = printedLines(*record);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].page, 2);
  // The CR after the form feed is printed as a blank, unexamined; its LF is
  // an ordinary control byte: no line break.
  EXPECT_EQ(lines[1].text, "  B and more than seven bytes");
  EXPECT_EQ(lines[1].y, 100);
}

TEST_F(W32TypeFileTest, LineRangePrintsItsLinesCondensed) {
  print(crlf({"1", "2", "3 third", "4", "5 fifth", "6", "7"}), 3, 5);
  EXPECT_EQ(printedTexts(*record), (std::vector<std::string>{"3 third", "4", "5 fifth"}));
  for (const auto& t : texts()) {
    EXPECT_EQ(t.font.width, 30);
    EXPECT_EQ(t.font.weight, 400);
  }
  // A later sequence inside the chunk still changes it.
  record->events.clear();
  print(crlf({"1", "2 \x1b(s10Hwide", "3"}), 2, 3);
  EXPECT_EQ(printedTexts(*record), (std::vector<std::string>{"2 wide", "3"}));
  EXPECT_EQ(texts().back().font.width, 60);
}

TEST_F(W32TypeFileTest, AfterAFormFeedTheLineCountIsOneLower) {
  // The CR LF after the form feed does not count: "C" is line 3, not 4.
  print("A\r\nB\x0c\r\nC\r\nD\r\n", 1, 3);
  EXPECT_EQ(printedTexts(*record), (std::vector<std::string>{"A", "B", "  C", "D"}));
}

TEST_F(W32TypeFileTest, OverstrikePairsAndUnknownEscapesPrintAsText) {
  print("Za\b,l\b/z\b.\x1b" "Eend x\b'\r\n");
  EXPECT_EQ(printedTexts(*record), (std::vector<std::string>{"Z\xA5\x88\xBE Eend x'"}));
}

TEST_F(W32TypeFileTest, UnderlineAndBoldFollowTheirSequences) {
  print("a\x1b&d1Db\x1b&d0Dc\x1b(s3Bd\x1b(s0Be\r\n");
  const auto t = texts();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_FALSE(t[0].font.underline);
  EXPECT_TRUE(t[1].font.underline);
  EXPECT_FALSE(t[2].font.underline);
  EXPECT_EQ(t[3].font.weight, 600);
  EXPECT_EQ(t[4].font.weight, 400);
  EXPECT_EQ(t[4].text, "e");
}

TEST_F(W32TypeFileTest, PageBreakKeepsTheFont) {
  std::vector<std::string> lines(80, "x");
  lines[0] = "\x1b(s1S\x1b(s10V\x1b(s3Bx";
  print(crlf(lines));
  const auto printed = printedLines(*record);
  // 67 lines fit: the first at 100, the last at 6700 (bottom margin 6816).
  ASSERT_EQ(printed.size(), 80u);
  EXPECT_EQ(printed[66].page, 1);
  EXPECT_EQ(printed[66].y, 6700);
  EXPECT_EQ(printed[67].page, 2);
  EXPECT_EQ(printed[67].y, 100);
  const auto t = texts();
  EXPECT_TRUE(t.back().font.italic);
  EXPECT_FALSE(t.back().font.underline);
  EXPECT_EQ(t.back().font.height, -83);
  EXPECT_EQ(t.back().font.weight, 600);
}

TEST_F(W32TypeFileTest, SequencesAndLineBreaksSurviveChunkBorders) {
  // Every shift puts another byte of a line at the two chunk borders.
  const std::string body = "\x1b(s3Bbold\x1b(s0B l\b/ \x1b&d1Du\x1b&d0D z\b. E\x1b(10Uq";
  const std::string shown = "bold \x88 u \xBE Eq";
  for (int shift = 0; shift <= int(body.size()) + 2; ++shift) {
    record->events.clear();
    std::string content = std::string(size_t(shift), '#') + "\r\n";
    std::vector<std::string> want{std::string(size_t(shift), '#')};
    int i = 0;
    while (content.size() < 2 * kW32Chunk + 500) {
      const std::string n = std::to_string(i++);
      content += n + body + "\r\n";
      want.push_back(n + shown);
    }
    print(content);
    auto got = printedTexts(*record);
    if (shift == 0) want.erase(want.begin());  // an empty first line draws nothing
    ASSERT_EQ(got.size(), want.size()) << "shift " << shift;
    for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want[k]) << "shift " << shift << " line " << k;
  }
}

TEST_F(W32TypeFileTest, AnEmptyReportIsAbandoned) {
  print("");
  EXPECT_EQ(record->pages(), 1);
  EXPECT_FALSE(record->finished());
  EXPECT_TRUE(record->abandoned());
}

TEST_F(W32TypeFileTest, APrinterThatCannotBeCreatedPrintsNothing) {
  deviceOpens = false;
  keys({K_ENTER});
  print("text\r\n");
  EXPECT_EQ(term().pending(), 0u) << "the alert took its key";
  EXPECT_TRUE(record->events.empty());
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(W32TypeFileTest, ADocumentTheQueueRefusesIsToldInAMessage) {
  documentRefusal = "Destination \"testq\" is not accepting jobs.";
  keys({K_ENTER});
  print("text\r\n");
  EXPECT_TRUE(record->finished());
  EXPECT_EQ(term().pending(), 0u) << "the message took its key";
  ASSERT_FALSE(term().shots.empty());
  std::string shown;
  for (const auto& row : term().shots.back().rows) shown += row + "\n";
  EXPECT_NE(shown.find("Drukarka nie przyjela wydruku"), std::string::npos) << shown;
  EXPECT_NE(shown.find("is not accepting jobs."), std::string::npos) << shown;
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(W32TypeFileTest, ReportFileErrors) {
  // A name that is not text is a programming error: Quit is the only way out.
  EXPECT_THROW(W32TYPEFILE(rt, Value(5), "testq", 0, 0, 999999, services().newDevice), ProgramEnd);
  ASSERT_EQ(errors->reports.size(), 1u);
  EXPECT_EQ(errors->reports[0].subcode, 2009);
  EXPECT_EQ(errors->reports[0].description, "Argument error: __TYPEFILE");

  W32TYPEFILE(rt, Value("missing.prn"), "testq", 0, 0, 999999, services().newDevice);
  ASSERT_EQ(errors->reports.size(), 2u);
  const ErrorReport& r = errors->reports[1];
  EXPECT_EQ(r.subsystem, "BASE");
  EXPECT_EQ(r.subcode, 2011);
  EXPECT_EQ(r.gencode, EG_OPEN);
  EXPECT_EQ(r.description, "Open Error: missing.prn");
  EXPECT_EQ(r.oscode, os::OS_NOT_FOUND);
  EXPECT_TRUE(r.canRetry);
  EXPECT_TRUE(r.canDefault);
  EXPECT_TRUE(devicesMade.empty());

  // Retry tries the open again; Default gives up without printing.
  errors->script.push_back(ErrorAction::Retry);
  W32TYPEFILE(rt, Value("missing.prn"), "testq", 0, 0, 999999, services().newDevice);
  EXPECT_EQ(errors->reports.size(), 4u);
  EXPECT_TRUE(record->events.empty());
}

TEST_F(W32TypeFileTest, ANameWithoutDirectoryIsFoundAlongTheSearchPath) {
  std::filesystem::create_directory("sub");
  dir.write("sub/found.prn", "found\r\n");
  rt.settings.set(SET_PATH, Value("nowhere,sub"));
  W32TYPEFILE(rt, Value("found.prn"), "testq", 0, 0, 999999, services().newDevice);
  EXPECT_EQ(printedTexts(*record), (std::vector<std::string>{"found"}));
  EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
