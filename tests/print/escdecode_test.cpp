// Escape sequences and overstrike pairs of the graphic printer path.
#include "print/w32typefile.h"

#include "print/typefile.h"
#include "tests/print/print_fixture.h"
#include "viewer/print_commands.h"  // the PCL setup the viewer writes ahead of a copy

namespace {

// Gives each test a created device with an open document. Base members are built first, so the
// inherited record exists when dev takes it.
class EscDecodeTest : public PrintFixture {
 protected:
  EscDecodeTest() : dev("testq", record) {
    dev.Create();
    dev.StartDoc("doc");
  }

  // Decodes the sequence after an escape byte at position 1 of the chunk.
  bool decode(const std::string& afterEsc, int64_t* terminator = nullptr) {
    // The parser is new for each call but dev is shared: what one sequence sets on the device is
    // still there at the next decode.
    W32Print p(rt, dev, -1);
    p.stream = "\x1b" + afterEsc;
    p.nact = 1;
    // ESCREAD has to come first: it fills p.acode, and ESCDECODE gets nothing but p.
    const int64_t t = ESCREAD(p);
    if (terminator) *terminator = t;
    return ESCDECODE(p);
  }

  RecordingPrinterDevice dev;
};

struct EscCase {
  const char* seq;
  bool known;
  // ESC is position 1, so the O of &l1O is at 5. The position may lie past the end: ESC E has only
  // two bytes, yet 4 is expected.
  int64_t terminator;  // 1-based position in ESC + seq
  int weight;
  bool italic, underline;
  // Pitch 10 gives 60 and pitch 20 gives 30. Pitch 0 expects 0, so it must not reach the division.
  int width;   // device units per character (600 / pitch)
  // A negative whole number: 12 points give -100, and 10 points give 83.33, expected as -83.
  int height;  // -(points x 600 / 72)
};

TEST_F(EscDecodeTest, KnownSequencesChangeTheFontAndUnknownOnesAreLeftAlone) {
  // Default font: 12 points, 10 per inch, normal weight.
  const EscCase cases[] = {
      {"&l1O", true, 5, 400, false, false, 60, -100},
      {"&d1D", true, 5, 400, false, true, 60, -100},
      {"&d0D", true, 5, 400, false, false, 60, -100},
      {"&d3D", true, 5, 400, false, false, 60, -100},
      {"&d@", true, 4, 400, false, false, 60, -100},
      {"&k2G", true, 5, 400, false, false, 60, -100},
      {"(10U", true, 5, 400, false, false, 60, -100},
      {"(s0P", true, 5, 400, false, false, 60, -100},
      {"(s20H", true, 6, 400, false, false, 30, -100},
      {"(s0H", true, 5, 400, false, false, 0, -100},
      {"(s10V", true, 6, 400, false, false, 60, -83},
      {"(s999V", true, 7, 400, false, false, 60, -8325},
      // A size no printer prints keeps the font as it was.
      {"(s1000V", true, 8, 400, false, false, 60, -100},
      {"(s99999999V", true, 12, 400, false, false, 60, -100},
      {"(s1S", true, 5, 400, true, false, 60, -100},
      {"(s3B", true, 5, 600, false, false, 60, -100},
      {"(sB", true, 4, 400, false, false, 60, -100},  // no digits: number 0
      {"(s4101T", true, 8, 400, false, false, 60, -100},
      {"(s2Q", true, 5, 400, false, false, 60, -100},
      // Not known: other terminators, other codes, lower case, ESC/P.
      {"(s3b", false, 5, 400, false, false, 60, -100},
      {"(s1X", false, 5, 400, false, false, 60, -100},
      {"&l1o", false, 5, 400, false, false, 60, -100},
      {"&a5R", false, 5, 400, false, false, 60, -100},
      {"(8X", false, 4, 400, false, false, 60, -100},
      {"E", false, 4, 400, false, false, 60, -100},
      {"3 ", false, 4, 400, false, false, 60, -100},
      {"!\x05", false, 4, 400, false, false, 60, -100},
      {"(s", false, 4, 400, false, false, 60, -100},  // the chunk ends first
  };
  for (const auto& c : cases) {
    // Each row needs its own device, or the italic or weight of one row would show up in the next.
    // Only the device's current font is read, so no document is started.
    RecordingPrinterDevice fresh("testq", record);
    fresh.Create();
    W32Print p(rt, fresh, -1);
    p.stream = std::string("\x1b") + c.seq;
    p.nact = 1;
    const int64_t t = ESCREAD(p);
    EXPECT_EQ(ESCDECODE(p), c.known) << c.seq;
    EXPECT_EQ(t, c.terminator) << c.seq;
    const os::FontRequest f = fresh.fontRequest();
    EXPECT_EQ(f.weight, c.weight) << c.seq;
    EXPECT_EQ(f.italic, c.italic) << c.seq;
    EXPECT_EQ(f.underline, c.underline) << c.seq;
    EXPECT_EQ(f.width, c.width) << c.seq;
    EXPECT_EQ(f.height, c.height) << c.seq;
  }
}

TEST_F(EscDecodeTest, CodeIsOneByteWhenADigitFollowsIt) {
  W32Print p(rt, dev, -1);
  p.stream = "\x1b(10U";
  p.nact = 1;
  EXPECT_EQ(ESCREAD(p), 5);
  EXPECT_EQ(p.acode.code, "(");
  EXPECT_EQ(p.acode.number, 10);
  EXPECT_EQ(p.acode.terminator, "U");
  // The same parser reads again with nact still at 1, so the parts of the first read must be
  // replaced, not added to. Here s is no digit and joins the code.
  p.stream = "\x1b(s4101T";
  EXPECT_EQ(ESCREAD(p), 8);
  EXPECT_EQ(p.acode.code, "(s");
  EXPECT_EQ(p.acode.number, 4101);
  EXPECT_EQ(p.acode.terminator, "T");
}

TEST_F(EscDecodeTest, LandscapeFlagIsKeptButThePageStaysPortrait) {
  EXPECT_TRUE(decode("&l1O"));
  EXPECT_TRUE(dev.landscape);
  // Runs on the device the first call changed, so the flag must really be cleared, not just left
  // at its starting value.
  EXPECT_TRUE(decode("&l0O"));
  EXPECT_FALSE(dev.landscape);
  EXPECT_EQ(dev.pageWidth, 4961);
  EXPECT_EQ(dev.pageHeight, 7016);
}

TEST_F(EscDecodeTest, LaserSetUpStringIsConsumedAndLeavesCondensedUprightNormal) {
  // The set-up bytes the print commands write for laser printers, then text.
  W32Print p(rt, dev, -1);
  p.stream = std::string(kPclSetup) + "AB";
  EXPECT_TRUE(PARSESTREAM(p, 0, 999999));
  const auto texts = record->texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, "AB");
  // A set-up byte taken for text would show up here as a drawn text other than AB.
  for (const auto& t : texts) EXPECT_TRUE(t.text.empty() || t.text == "AB") << t.text;
  EXPECT_EQ(texts.back().font.width, 30);    // 20 per inch
  EXPECT_EQ(texts.back().font.height, -83);  // 10 points
  EXPECT_EQ(texts.back().font.weight, 400);
  EXPECT_FALSE(texts.back().font.italic);
}

// A pair outside the table comes back as both characters, as the x and b rows show, so nothing is
// lost. The mark counts as much as the letter: z has one result with a dot and another with an
// apostrophe.
TEST(Polskie, OverstrikePairsBecomeCodePage852Letters) {
  struct Row {
    char letter, mark;
    const char* out;
  } rows[] = {
      {'a', '\'', "\xA5"}, {'A', ',', "\xA4"}, {'c', '\'', "\x86"}, {'C', '\'', "\x8F"},
      {'e', ',', "\xA9"},  {'E', ',', "\xA8"}, {'l', '/', "\x88"},  {'L', '/', "\x9D"},
      {'n', '\'', "\xE4"}, {'N', '\'', "\xE3"}, {'o', '\'', "\xA2"}, {'O', '\'', "\xE0"},
      {'s', '\'', "\x98"}, {'S', '\'', "\x97"}, {'z', '.', "\xBE"},  {'z', '\'', "\xAB"},
      {'Z', '.', "\xBD"},  {'Z', '\'', "\x8D"}, {'x', '\'', "x'"},   {'b', '.', "b."},
  };
  for (const auto& r : rows)
    EXPECT_EQ(POLSKIE(static_cast<unsigned char>(r.letter), static_cast<unsigned char>(r.mark)), r.out)
        << r.letter << r.mark;
}

// The default separator is a semicolon. Two in a row yield an empty field, and blanks next to a
// separator are kept.
TEST(Advd, SplitsAtTheSeparator) {
  EXPECT_EQ(ADVD("a;b;;c"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(ADVD("abc"), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(ADVD("a, b", ","), (std::vector<std::string>{"a", " b"}));
}

}  // namespace
