// The raw printer path: exactly which bytes reach the printer file.
#include "print/prntypefile.h"

#include "core/settings.h"
#include "runtime/set.h"
#include "tests/print/print_fixture.h"

namespace {

class PrnTypeFileTest : public PrintFixture {
 protected:
  // Prints through a plain printer file, as the dispatch sets it up, and
  // answers what arrived.
  std::string print(const std::string& content, int margin = 0, long first = 0, long last = 999999) {
    dir.write("r.prn", content);
    SET(rt, SET_PRINTER, Value(true));
    SET(rt, SET_CONSOLE, Value(false));
    SET(rt, SET_PRINTFILE, Value("out.txt"), false);
    PRNTYPEFILE(rt, Value("r.prn"), margin, first, last);
    SET(rt, SET_PRINTFILE, Value(""));
    SET(rt, SET_CONSOLE, Value(true));
    SET(rt, SET_PRINTER, Value(false));
    return dir.read("out.txt");
  }

  // What the printer should receive: one line break, then lines first..last
  // (a line ends with CR and the byte after it), each after the margin.
  static std::string expected(const std::string& content, int margin, long first, long last) {
    std::string out = "\r\n";
    long line = 1;
    size_t start = 0;
    while (start < content.size()) {
      size_t cr = content.find('\r', start);
      size_t end = cr == std::string::npos ? content.size() : std::min(cr + 2, content.size());
      if (line >= first && line <= last) out += std::string(size_t(margin), ' ') + content.substr(start, end - start);
      ++line;
      start = end;
    }
    return out;
  }
};

TEST_F(PrnTypeFileTest, ACapturedReportStartsWithTwoEmptyLines) {
  EXPECT_EQ(print("\r\nM INDEKS\r\n----\r\n"), "\r\n\r\nM INDEKS\r\n----\r\n");
}

TEST_F(PrnTypeFileTest, MarginGoesAheadOfEveryPrintedLineButNotTheFirstBreak) {
  EXPECT_EQ(print("\r\nab\r\n\r\ncd", 3), "\r\n   \r\n   ab\r\n   \r\n   cd");
}

TEST_F(PrnTypeFileTest, RangeWritesOnlyItsLines) {
  EXPECT_EQ(print(crlf({"1", "2", "3", "4", "5", "6", "7"}), 0, 4, 6), "\r\n4\r\n5\r\n6\r\n");
}

TEST_F(PrnTypeFileTest, LastLineWithoutBreakIsWrittenWithoutOne) {
  EXPECT_EQ(print("a\r\nlast"), "\r\na\r\nlast");
  EXPECT_EQ(print("a\r\nlast", 0, 1, 1), "\r\na\r\n");
}

TEST_F(PrnTypeFileTest, PrinterBytesTravelUnchanged) {
  const std::string report = "\r\n\x1b(s3BBold\x1b(s0B l\b/ \x1b\x33 \r\nend\r\n\x0c\r\n";
  EXPECT_EQ(print(report), "\r\n" + report);
}

TEST_F(PrnTypeFileTest, RangeInTheSecondChunkPrintsNothingOfTheFirst) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 3000; ++i) lines.push_back("line " + std::to_string(i) + std::string(10, '.'));
  const std::string content = crlf(lines);
  // Line 1500 starts well past byte 20480.
  ASSERT_GT(content.find("line 1500."), size_t(kRawChunk));
  EXPECT_EQ(print(content, 0, 1500, 1502),
            "\r\nline 1500..........\r\nline 1501..........\r\nline 1502..........\r\n");
}

TEST_F(PrnTypeFileTest, ChunkBordersNeverChangeTheOutput) {
  // Lines of varying length, so that line breaks, CR LF pairs and line
  // starts fall on both sides of every chunk border.
  for (int shift : {0, 1, 2, 3, 17}) {
    std::string content(size_t(shift), 'x');
    for (int i = 0; content.size() < 3 * kRawChunk; ++i)
      content += std::string(size_t(i % 37), char('a' + i % 26)) + "\r\n";
    content += "tail";
    for (auto [margin, first, last] : {std::tuple{0, 0L, 999999L}, {2, 700L, 2500L}, {1, 1L, 1L}}) {
      const std::string got = print(content, margin, first, last);
      ASSERT_TRUE(got == expected(content, margin, first, last))
          << "shift " << shift << " range " << first << ".." << last;
    }
  }
}

TEST_F(PrnTypeFileTest, ALineBreakAtTheEndOfAChunk) {
  // The CR as the last byte of the buffer, or just before or after it, with
  // and without a line ahead of it.
  for (int len = kRawChunk - 6; len <= kRawChunk + 1; ++len) {
    for (const std::string& head : {std::string("a\r\n"), std::string()}) {
      const std::string content = head + std::string(size_t(len) - head.size(), 'x') + "\r\nb\r\nc";
      for (auto [margin, first, last] : {std::tuple{2, 0L, 999999L}, {1, 2L, 3L}, {1, 3L, 3L}}) {
        // Compared whole; printing the megabyte-sized difference helps no one.
        ASSERT_TRUE(print(content, margin, first, last) == expected(content, margin, first, last))
            << "length " << len << " head " << head.size() << " range " << first << ".." << last;
      }
    }
  }
}

TEST_F(PrnTypeFileTest, ALineLongerThanTheBufferIsWrittenWhole) {
  const std::string longLine(size_t(kRawChunk) * 2 + 123, 'L');
  const std::string content = "a\r\n" + longLine + "\r\nb\r\n";
  EXPECT_TRUE(print(content, 2) == "\r\n  a\r\n  " + longLine + "\r\n  b\r\n");
}

TEST_F(PrnTypeFileTest, AReportThatCannotBeOpenedWritesNothing) {
  SET(rt, SET_PRINTER, Value(true));
  SET(rt, SET_CONSOLE, Value(false));
  SET(rt, SET_PRINTFILE, Value("out.txt"), false);
  PRNTYPEFILE(rt, Value("missing.prn"), 0, 0, 999999);
  SET(rt, SET_PRINTFILE, Value(""));
  EXPECT_EQ(dir.read("out.txt"), "");
  ASSERT_EQ(errors->reports.size(), 1u);
  EXPECT_EQ(errors->reports[0].subcode, 2011);
}

TEST_F(PrnTypeFileTest, PrinterOutputIsOnWhileItWritesAndGivenBackAfterwards) {
  dir.write("r.prn", "a\r\n");
  SET(rt, SET_DEVICE, Value("SCREEN"));
  SET(rt, SET_CONSOLE, Value(false));
  SET(rt, SET_PRINTFILE, Value("out.txt"), false);
  PRNTYPEFILE(rt, Value("r.prn"), 0, 0, 999999);
  EXPECT_EQ(rt.settings.text(SET_DEVICE), "SCREEN");
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  SET(rt, SET_PRINTFILE, Value(""));
  EXPECT_EQ(dir.read("out.txt"), "\r\na\r\n");
}

}  // namespace
