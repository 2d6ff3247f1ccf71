// The two file writers: the text copy (CR LF lines become LF lines) and the
// one-line message file written through the printer channel.
#include "viewer/kop_txt.h"

#include "console/console.h"
#include "core/settings.h"
#include "runtime/set.h"
#include "tests/viewer_export/export_fixture.h"

namespace {

using KopTxtTest = ExportFixture;

// Every CR LF of the source turned into LF, and nothing else changed.
std::string lfOnly(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    out += s[i];
  }
  return out;
}

TEST_F(KopTxtTest, CopyHoldsTheLinesEachEndedByLf) {
  // Long enough to need several writes.
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + std::string(40, '.') + "\r\n";
  struct Case {
    const char* what;
    std::string source;
    std::string want;
  } cases[] = {
      {"empty report", "", ""},
      {"two lines", "ab\r\ncd\r\n", "ab\ncd\n"},
      {"lone CR and LF stay inside a line", "a\rb\nc\r\n", "a\rb\nc\n"},
      {"empty lines, form feed, escape and code page 852 bytes",
       "\x1b(s0B\r\n\r\n\xa5\xbe\x88\r\n\x0c\r\n", "\x1b(s0B\n\n\xa5\xbe\x88\n\x0c\n"},
      {"last line without CR LF", "x\r\nlast", "x\nlast\n"},
      {"many lines", big, lfOnly(big)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("src.prn", c.source);
    EXPECT_TRUE(KOP_TXT(rt, "src.prn", "out.txt"));
    EXPECT_EQ(dir.read("out.txt"), c.want);
  }
  // n lines: n LF-ended lines, the size less by n.
  EXPECT_EQ(dir.read("out.txt").size(), big.size() - 3000);
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(KopTxtTest, TargetIsCreatedAnewAndFailuresLeaveNothingBehind) {
  dir.write("src.prn", "new\r\n");
  dir.write("out.txt", std::string(500, 'x'));
  EXPECT_TRUE(KOP_TXT(rt, "src.prn", "out.txt"));
  EXPECT_EQ(dir.read("out.txt"), "new\n") << "the old, longer content is gone";

  // A source that cannot be opened leaves an empty target (reached by name,
  // as other modules call it).
  ProcArgs args{Value("missing.prn"), Value("out.txt")};
  rt.procs.call(rt, "KOP_TXT", args);
  EXPECT_TRUE(dir.exists("out.txt"));
  EXPECT_EQ(dir.read("out.txt"), "");
  EXPECT_FALSE(KOP_TXT(rt, "missing.prn", "out.txt"));

  // A target that cannot be created receives nothing, quietly.
  EXPECT_FALSE(KOP_TXT(rt, "src.prn", "no_such_dir\\out.txt"));
  EXPECT_FALSE(dir.exists("no_such_dir"));
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(KopTxtTest, FileHeldOpenByTheViewerIsNeverTruncated) {
  // Copying the report onto itself while it is shown: the copy is refused
  // and the report keeps its bytes.
  writeReport();
  const std::string before = dir.read(kReport);
  const int h = rt.files.open(kReport, FO_READ | FO_SHARED).handle;
  ASSERT_GE(h, 0);
  EXPECT_FALSE(KOP_TXT(rt, kReport, kReport));
  rt.files.close(h);
  EXPECT_EQ(dir.read(kReport), before);
}

TEST_F(KopTxtTest, MessageFileIsTheTextAndCrLfWithOutputSetBack) {
  dir.write("text.txt", std::string(300, 'o'));
  SETCURSOR(rt, 0);
  const std::string text = "Pozdrawiam" + std::string(40, ' ');
  ProcArgs args{Value(text), Value("text.txt")};
  rt.procs.call(rt, "TWORZ_TXT", args);
  EXPECT_EQ(dir.read("text.txt"), text + "\r\n");
  EXPECT_EQ(dir.read("text.txt").size(), 52u);
  // Nothing of it reached the screen, and line output is back on the screen.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rt.screen.rowText(r).find("Pozdrawiam"), std::string::npos);
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  EXPECT_FALSE(rt.out.printerOpen());
  EXPECT_TRUE(rt.screen.cursorVisible());

  // An empty text gives the line break alone.
  TWORZ_TXT(rt, "", "text.txt");
  EXPECT_EQ(dir.read("text.txt"), "\r\n");
  EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
