/*
 * Converts small reports with PDF_ZENTA and inspects the resulting PDF at byte level: object
 * numbers, text positions, stream lengths and the cross-reference table. The fixture writes a
 * report, names it in PLIK, runs the conversion and loads the file into a small reader that finds
 * objects by number. Where a test also uses qpdf or pdftotext, it does so after its own byte
 * checks. Further tests cover what the conversion leaves behind in the runtime, the error when the
 * file can't be created, and the line reader FREADLINE.
 */
#include "pdf/pdf_zenta.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "console/console.h"
#include "core/settings.h"
#include "os/portable/fixed_clock.h"
#include "pdf/koduj.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "tests/support/testing.h"

namespace {

struct ToolRun {
  // Stays -1 until runTool stores the result of the command.
  int status = -1;
  std::string output;
};

ToolRun runTool(const std::string& command) {
  ToolRun r;
  // Error output is merged into the same text, so expectValid finds a complaint whichever stream
  // the tool writes it to.
  r.status = runCommand(command + " 2>&1", r.output);
  return r;
}

// The report file format: lines separated by CR LF.
std::string report(const std::vector<std::string>& lines, bool finalBreak = true) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += "\r\n";
    s += lines[i];
  }
  // An empty list stays an empty file instead of becoming one blank line; {"a", "b"} gives
  // "a\r\nb\r\n", or "a\r\nb" without the final break.
  if (finalBreak && !lines.empty()) s += "\r\n";
  return s;
}

// Just enough of a reader to look inside the files the writer makes.
struct Pdf {
  std::string bytes;

  // Offset of the header of object n, or npos. The header must start a line, because a search for
  // "1 0 obj" also hits the end of "11 0 obj" and "101 0 obj".
  size_t objectStart(int n) const {
    const std::string head = std::to_string(n) + " 0 obj\n";
    for (size_t at = bytes.find(head); at != std::string::npos; at = bytes.find(head, at + 1))
      if (at == 0 || bytes[at - 1] == '\n') return at;
    return std::string::npos;
  }
  bool has(int n) const { return objectStart(n) != std::string::npos; }
  std::string object(int n) const {
    size_t at = objectStart(n);
    if (at == std::string::npos) return "";
    return bytes.substr(at, bytes.find("endobj", at) - at);
  }
  // The data of a content stream, as its /Length must count it.
  std::string stream(int n) const {
    // The data starts after the 7 bytes of "stream\n" and stops before the CR LF in front of
    // endstream, which /Length doesn't count. A missing stream and an empty one both give "".
    std::string obj = object(n);
    size_t s = obj.find("stream\n");
    size_t e = obj.rfind("\r\nendstream");
    if (s == std::string::npos || e == std::string::npos) return "";
    return obj.substr(s + 7, e - s - 7);
  }
  // Returns the number written in the file, not a measured one, or -1 when the object has no
  // /Length closed directly by ">>".
  long length(int n) const {
    std::smatch m;
    std::string obj = object(n);
    if (!std::regex_search(obj, m, std::regex("/Length +([0-9]+)>>"))) return -1;
    return std::stol(m[1]);
  }
  // The strings of the text objects ("(...) Tj") of a stream, in order.
  static std::vector<std::string> texts(const std::string& stream) {
    // Strings come back as written, escapes included. Overlays are text objects too and appear
    // after their line, so an index equals a line number only for reports without accent marks.
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = stream.find("\n (", at)) != std::string::npos) {
      size_t end = stream.find(") Tj\n", at);
      out.push_back(stream.substr(at + 3, end - at - 3));
      // If the closing part is missing, the rest of the stream is taken and the search from npos
      // ends the loop.
      at = end;
    }
    return out;
  }
};

// The lines of a page that pdftotext gives, without blank lines and without
// the blanks around them.
std::vector<std::string> textLines(const std::string& page) {
  std::vector<std::string> out;
  std::stringstream ss(page);
  std::string l;
  while (std::getline(ss, l)) {
    size_t a = l.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    out.push_back(l.substr(a, l.find_last_not_of(' ') - a + 1));
  }
  return out;
}

// Holds a temporary directory, a settable clock and a runtime. Tests mix bare relative paths with
// those of dir, so the working directory has to be the temporary one.
class PdfTest : public ::testing::Test {
 protected:
  // Writes the report as `name`, points PLIK at it and converts it.
  std::string convert(const std::string& bytes, const std::string& name = "zdublowa.prn",
                      const std::string& onDisk = "") {
    // The name given to the converter may hold a DOS backslash, as in rob\druk03.prn, while onDisk
    // gives the same place with a slash for writing the file.
    dir.write(onDisk.empty() ? name : onDisk, bytes);
    rt.memvars.declarePublic("PLIK", Value(name));
    return PDF_ZENTA(rt, Value(name));
  }
  // The default belongs to the default report: zdublowa.prn becomes lowa.PDF, just as
  // rob\druk03.prn becomes druk03.PDF.
  Pdf load(const std::string& path = "PDF/lowa.PDF") { return Pdf{dir.read(path)}; }

  // qpdf finds nothing to complain about.
  void expectValid(const std::string& path = "PDF/lowa.PDF") {
    MAPKOD_NEED(haveProgram("qpdf"), "qpdf");
    ToolRun r = runTool("qpdf --check '" + dir.path() + "/" + path + "'");
    // The exit status, the absence of warnings and the closing message are checked separately, so
    // a run that stops early without an error doesn't count as valid.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No syntax or stream encoding errors found"), std::string::npos)
        << r.output;
  }
  // The text pdftotext reads back, one string per page.
  std::vector<std::string> pagesText(const std::string& path = "PDF/lowa.PDF") {
    // The final "-" makes pdftotext write to standard output, where a form feed ends each page;
    // the loop below splits there.
    ToolRun r = runTool("pdftotext -layout '" + dir.path() + "/" + path + "' -");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> pages;
    std::stringstream ss(r.output);
    std::string page;
    while (std::getline(ss, page, '\f')) pages.push_back(page);
    return pages;
  }

  TempDir dir;
  // Declared before rt, which is built from it and so is destroyed first. Tests change the time
  // through this object between conversions.
  os::FixedClock clock{{2024, 1, 31, 14, 30, 5}};
  Runtime rt{nullptr, os::defaultFileSystem(), clock};
};

TEST_F(PdfTest, EmptyReportHasNoPages) {
  EXPECT_EQ(convert(""), "PDF\\lowa.PDF");
  Pdf pdf = load();
  ASSERT_FALSE(pdf.bytes.empty());
  // Sixteen bytes: the version line, then a comment with four bytes above 127, which tells
  // transfer programs that the file is binary.
  EXPECT_EQ(pdf.bytes.substr(0, 16), "%PDF-1.4\n%\xC0\xC8\xCC\xD2\r\n");
  EXPECT_NE(pdf.object(3).find("/Count 0\n/Kids []\n"), std::string::npos);
  // Page objects start at 101 and their content streams at 201, so neither number may exist
  // without pages.
  EXPECT_FALSE(pdf.has(101));
  EXPECT_FALSE(pdf.has(201));
  expectValid();
}

TEST_F(PdfTest, SixtyOneLinesMakeTwoPages) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 61; ++i) lines.push_back("Wiersz numer " + std::to_string(i));
  convert(report(lines));
  Pdf pdf = load();
  EXPECT_NE(pdf.object(3).find("/Count 2\n/Kids [101 0 R 102 0 R]\n"), std::string::npos);
  auto first = Pdf::texts(pdf.stream(201));
  auto second = Pdf::texts(pdf.stream(202));
  ASSERT_EQ(first.size(), 60u);
  ASSERT_EQ(second.size(), 60u);
  EXPECT_EQ(first.front(), "Wiersz numer 1");
  EXPECT_EQ(first.back(), "Wiersz numer 60");
  EXPECT_EQ(second.front(), "Wiersz numer 61");
  for (size_t i = 1; i < second.size(); ++i) EXPECT_EQ(second[i], "") << i;
  // Positions: 820 down to 53 in steps of 13, small font by default.
  std::string s = pdf.stream(201);
  const std::string head = "  BT\n    /F2 8 Tf\n     22 820 Td\n (Wiersz numer 1) Tj";
  EXPECT_EQ(s.substr(0, head.size()), head);
  // The last of 60 lines is 59 steps down: 820 - 59 * 13 = 53.
  EXPECT_NE(s.find("     22 53 Td\n (Wiersz numer 60)"), std::string::npos);
  EXPECT_NE(pdf.object(102).find("/Contents 202 0 R"), std::string::npos);

  expectValid();
  MAPKOD_NEED(haveProgram("pdftotext"), "pdftotext");
  auto pages = pagesText();
  ASSERT_GE(pages.size(), 2u);
  std::vector<std::string> first60(lines.begin(), lines.begin() + 60);
  EXPECT_EQ(textLines(pages[0]), first60);
  EXPECT_NE(pages[1].find("Wiersz numer 61"), std::string::npos);
}

TEST_F(PdfTest, FormFeedTakesALinePositionAndStartsNoPage) {
  std::vector<std::string> lines(60, "tekst");
  // The report is exactly one page long, so a form feed that broke the page would show up as a
  // second page in /Count.
  lines[30] = "\f";
  convert(report(lines));
  Pdf pdf = load();
  EXPECT_NE(pdf.object(3).find("/Count 1\n"), std::string::npos);
  auto texts = Pdf::texts(pdf.stream(201));
  ASSERT_EQ(texts.size(), 60u);
  EXPECT_EQ(texts[30], "\f");
  EXPECT_EQ(texts[59], "tekst");
  expectValid();
}

TEST_F(PdfTest, OgonekOverlayAndFonts) {
  convert(report({"\xA4" "b", "\x1B!\x05" "small", "\x1B!!Duzy", "\xBE" "aba"}));
  std::string s = load().stream(201);
  // One glyph in column 0 and 199 blanks: an overlay spans all 200 columns, whatever the length of
  // its line.
  const std::string ogonek = std::string("\xCE") + std::string(199, ' ');
  // The mark is a text object of its own directly after the letters, in the same font and at the
  // same height but 1.5 points to the right (22 becomes 23.5).
  EXPECT_NE(s.find("    /F2 8 Tf\n     22 820 Td\n (Ab) Tj\n  ET\n  BT\n"
                   "    /F2 8 Tf\n     23.5 820 Td\n (" + ogonek + ") Tj\n  ET"),
            std::string::npos);
  EXPECT_NE(s.find("    /F2 8 Tf\n     22 807 Td\n (small) Tj"), std::string::npos);
  // The large font doesn't change the line step: the third line is at 820 - 2 * 13 = 794 and the
  // fourth at 781.
  EXPECT_NE(s.find("    /F1 16 Tf\n     22 794 Td\n (Duzy) Tj"), std::string::npos);
  // A small dot sits on the line itself; capital marks would be one point higher.
  const std::string dot = std::string("\xC7") + std::string(199, ' ');
  EXPECT_NE(s.find("     22 781 Td\n (" + dot + ") Tj"), std::string::npos);
  expectValid();
}

TEST_F(PdfTest, CapitalMarksSitOnePointHigher) {
  convert(report({"\x8F\xBD"}));
  std::string s = load().stream(201);
  EXPECT_NE(s.find("     22 821 Td\n (\xC2"), std::string::npos);
  // Each kind of mark has its own overlay. The dot belongs to the second letter, so its overlay
  // begins with a blank.
  EXPECT_NE(s.find("     22 821 Td\n ( \xC7"), std::string::npos);
}

TEST_F(PdfTest, ParenthesesAndBackslashesAreEscaped) {
  // The parentheses don't balance, so unescaped ones would leave the PDF string open; pdftotext
  // must read back the original line.
  const std::string line = "Suma (netto) \\ brutto ((x)";
  convert(report({line, "\\", "a)"}));
  auto texts = Pdf::texts(load().stream(201));
  EXPECT_EQ(texts[0], "Suma \\(netto\\) \\\\ brutto \\(\\(x\\)");
  EXPECT_EQ(texts[1], "\\\\");
  EXPECT_EQ(texts[2], "a\\)");
  expectValid();
  MAPKOD_NEED(haveProgram("pdftotext"), "pdftotext");
  auto pages = pagesText();
  ASSERT_FALSE(pages.empty());
  EXPECT_NE(pages[0].find(line), std::string::npos) << pages[0];
}

TEST_F(PdfTest, CreationDate) {
  EXPECT_EQ(creationDateText({2024, 1, 31, 14, 30, 5}),
            "/CreationDate (D:20240131143005+01'00')");
  convert(report({"x"}));
  std::string info = load().object(1);
  EXPECT_NE(info.find("\n/CreationDate (D:20240131143005+01'00')\n"), std::string::npos) << info;
  // The second conversion must ask the clock again, and one-digit parts get a leading zero:
  // 8:07:06 on 9 December becomes 20251209080706.
  clock.set({2025, 12, 9, 8, 7, 6});
  convert(report({"x"}));
  info = load().object(1);
  EXPECT_NE(info.find("\n/CreationDate (D:20251209080706+01'00')\n"), std::string::npos) << info;
}

TEST_F(PdfTest, LinesOf199And200Bytes) {
  const std::string l199(199, 'a'), l200(200, 'b');
  // The reader looks at 200 bytes at a time. For the first line that is 199 letters and the CR, so
  // the LF falls outside and opens the next line. For the long line it is 200 letters with no CR
  // at all, which gives an empty text.
  convert(l199 + "\r\n" + "nastepny\r\n" + l200 + "\r\n" + "koniec\r\n");
  auto texts = Pdf::texts(load().stream(201));
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts[0], l199);
  EXPECT_EQ(texts[1], "\nnastepny");  // the LF of the 199-byte line comes next
  EXPECT_EQ(texts[2], "");            // the first 200 bytes of the long line
  EXPECT_EQ(texts[3], "");            // its CR LF
  EXPECT_EQ(texts[4], "koniec");
  expectValid();
}

TEST_F(PdfTest, LastLineWithoutLineBreakIsKept) {
  convert(report({"pierwszy", "ostatni"}, /*finalBreak=*/false));
  auto texts = Pdf::texts(load().stream(201));
  EXPECT_EQ(texts[0], "pierwszy");
  EXPECT_EQ(texts[1], "ostatni");
  EXPECT_EQ(texts[2], "");
}

TEST_F(PdfTest, LengthsOffsetsAndSizeMatchTheFile) {
  std::vector<std::string> lines;
  // Three accented letters per line add overlays and bytes above 127 to the streams, and 130 lines
  // fill pages of 60, 60 and 10.
  for (int i = 0; i < 130; ++i) lines.push_back("\xA4\xBE\x8F linia " + std::to_string(i));
  convert(report(lines));
  Pdf pdf = load();
  for (int n : {201, 202, 203}) EXPECT_EQ(pdf.length(n), long(pdf.stream(n).size())) << n;

  // Every cross-reference entry points at its object's header.
  size_t xref = pdf.bytes.rfind("\nxref\n") + 1;
  std::smatch m;
  std::string tail = pdf.bytes.substr(xref);
  ASSERT_TRUE(std::regex_search(tail, m, std::regex("startxref\n([0-9]+)\n%%EOF\n$")));
  EXPECT_EQ(std::stoul(m[1]), xref);
  ASSERT_TRUE(std::regex_search(tail, m, std::regex("/Size ([0-9]+)\n")));
  // /Size is the highest object number plus one, here 301 + 1.
  EXPECT_EQ(std::stoi(m[1]), 302);
  // Skips "xref\n". What follows is a series of sections, each a "start count" line with count
  // entries, up to the trailer.
  std::istringstream in(tail.substr(5));
  std::string header;
  int checked = 0;
  while (std::getline(in, header) && header != "trailer") {
    int start = 0, count = 0;
    ASSERT_EQ(std::sscanf(header.c_str(), "%d %d", &start, &count), 2) << header;
    for (int k = 0; k < count; ++k) {
      // Entries are exactly 20 bytes: a ten-digit offset, a generation, a type letter and CR LF.
      // They are read as a block, so an entry of another length fails the check below.
      std::string entry(20, '\0');
      in.read(entry.data(), 20);
      ASSERT_EQ(entry.substr(18), "\r\n");
      // Object 0 heads the list of free numbers and has no header to point at.
      if (start + k == 0) continue;
      EXPECT_EQ(pdf.objectStart(start + k), std::stoul(entry.substr(0, 10))) << start + k;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 15);  // 1 2 3 5 7 8 9 11, three pages and streams, 301
  EXPECT_TRUE(pdf.has(11));
  expectValid();
}

TEST_F(PdfTest, MoreThanAHundredPagesNeverShareObjectNumbers) {
  std::string bytes;
  // 6120 lines make 102 pages. The first hundred take 101 to 200, with streams 201 to 300, and 301
  // is in use, so later pages go in pairs: 302 with stream 303, 304 with 305.
  for (int i = 1; i <= 102 * 60; ++i) bytes += "linia " + std::to_string(i) + "\r\n";
  convert(bytes);
  Pdf pdf = load();
  EXPECT_NE(pdf.object(3).find("/Count 102\n"), std::string::npos);
  EXPECT_NE(pdf.object(3).find(" 200 0 R 302 0 R 304 0 R]"), std::string::npos);
  EXPECT_NE(pdf.object(302).find("/Contents 303 0 R"), std::string::npos);
  EXPECT_EQ(Pdf::texts(pdf.stream(305)).front(), "linia 6061");
  EXPECT_NE(pdf.object(301).find("/ViewerPreferences"), std::string::npos);
  expectValid();
  MAPKOD_NEED(haveProgram("pdftotext"), "pdftotext");
  auto pages = pagesText();
  ASSERT_GE(pages.size(), 102u);
  EXPECT_NE(pages[100].find("linia 6001"), std::string::npos);
  EXPECT_NE(pages[101].find("linia 6120"), std::string::npos);
}

TEST_F(PdfTest, MissingReportGivesNothing) {
  rt.memvars.declarePublic("PLIK", Value("zdublowa.prn"));
  EXPECT_EQ(PDF_ZENTA(rt), "");
  // The report has to be found missing before the output directory is created.
  EXPECT_FALSE(std::filesystem::exists("PDF"));  // no directory made
}

TEST_F(PdfTest, ScreenCursorAndOutputSettingsComeBack) {
  SAY(rt, 16, 35, "pod oknem");
  // Comes after SAY, which moves the cursor itself; the position must be back at 3, 7 after the
  // conversion.
  SETPOS(rt, 3, 7);
  const std::string before = SAVESCREEN(rt, 0, 0, 24, 79);
  ASSERT_TRUE(std::filesystem::create_directory("rob"));
  convert(report({"x"}), "rob\\druk03.prn", "rob/druk03.prn");
  EXPECT_TRUE(dir.exists("PDF/druk03.PDF"));
  EXPECT_EQ(SAVESCREEN(rt, 0, 0, 24, 79), before);
  EXPECT_EQ(ROW(rt), 3);
  EXPECT_EQ(COL(rt), 7);
  // Console on, printer off, no printer file: later screen output would go astray if the
  // conversion left any of these switched.
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  EXPECT_EQ(rt.settings.text(SET_PRINTFILE), "");
  EXPECT_FALSE(rt.out.printerOpen());
  expectValid("PDF/druk03.PDF");
}

TEST_F(PdfTest, AnOlderPdfOfTheSameNameIsReplaced) {
  ASSERT_TRUE(std::filesystem::create_directory("PDF"));
  // Far longer than the new PDF, so a file that was overwritten but not cut would still show a run
  // of z at its end.
  dir.write("PDF/lowa.PDF", std::string(100000, 'z'));
  // A margin applied to the PDF bytes would shift them away from their recorded offsets; the
  // conversion must avoid that and still leave the setting at 5.
  SET(rt, SET_MARGIN, Value(5));
  convert(report({"nowy"}));
  Pdf pdf = load();
  EXPECT_EQ(pdf.bytes.find('z' + std::string(10, 'z')), std::string::npos);
  EXPECT_EQ(rt.settings.number(SET_MARGIN), 5);
  expectValid();
}

TEST_F(PdfTest, APdfThatCannotBeCreatedIsReportedAsTheCreateError) {
  dir.write("PDF", "a file where the directory should be");
  RecordingErrors& errors = recordErrors(rt);
  EXPECT_EQ(convert(report({"x"})), "PDF\\lowa.PDF");
  // One failure gives one report, with no further errors for the writes that would have followed.
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].subsystem, "BASE");
  EXPECT_EQ(errors.reports[0].subcode, 2014);
  EXPECT_TRUE(errors.reports[0].canRetry);
  EXPECT_TRUE(errors.reports[0].canDefault);
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  EXPECT_EQ(dir.read("PDF"), "a file where the directory should be");
}

TEST(PdfReadLineTest, ReadsAsTheWriterNeeds) {
  TempDir dir;
  Runtime rt;
  dir.write("r.prn", "a\rb\r\nc\r\n\r\nend");
  int h = rt.files.open("r.prn", 0).handle;
  ASSERT_GE(h, 0);
  std::vector<std::string> got;
  // Six reads for four lines: past the end the reader keeps returning "", so the result alone
  // doesn't tell an empty line from the end of the file.
  for (int i = 0; i < 6; ++i) got.push_back(pdf::FREADLINE(rt, h));
  // The first CR LF within 200 bytes ends the line, even after a lone CR.
  EXPECT_EQ(got, (std::vector<std::string>{"a\rb", "c", "", "end", "", ""}));
  rt.files.close(h);

  // An LF first, lone CRs, and a pair split by the 200-byte window: without
  // a CR LF in the window the first CR ends the line.
  dir.write("s.prn", "\nx\r\ry" + std::string(198, 'z') + "\r\nw");
  h = rt.files.open("s.prn", 0).handle;
  ASSERT_GE(h, 0);
  got.clear();
  // The first window has no CR LF, so the CR after x ends the line. The next starts at the second
  // CR and gives "". The third holds y, 198 z and the CR, with the LF just outside, so that LF
  // opens the last line.
  for (int i = 0; i < 4; ++i) got.push_back(pdf::FREADLINE(rt, h));
  EXPECT_EQ(got, (std::vector<std::string>{"\nx", "", "y" + std::string(198, 'z'), "\nw"}));
  rt.files.close(h);
}

}  // namespace
