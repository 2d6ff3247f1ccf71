/*
 * Exercises TIniFile, which reads an ini file into memory, answers and changes it there, and
 * writes it back only on UpdateFile. Most tests go through load, which writes bytes and opens
 * them, and rewrite, which saves and returns the resulting bytes, so both the parser and the
 * writer are compared as exact text. The line splitter is also driven directly, and the last test
 * injects disk faults to check that a failed save keeps the old file. An empty section name stands
 * for the lines above the first section.
 */
#include "config/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "os/portable/fixed_clock.h"
#include "runtime/runtime.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/testing.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Reads `bytes` as "test.ini" into a fresh instance.
  std::unique_ptr<TIniFile> load(const std::string& bytes) {
    dir.write("test.ini", bytes);
    auto ini = TINIFILE_X();
    // New returns the instance itself on success. EXPECT is used because gtest's ASSERT macros
    // cannot stand in a function that returns a value.
    EXPECT_EQ(ini->New(rt, "test.ini"), ini.get());
    return ini;
  }
  // What UpdateFile writes for the instance.
  std::string rewrite(TIniFile& ini) {
    ini.UpdateFile(rt);
    return dir.read(ini.FileName);
  }
  TempDir dir;
  // Frozen so that the time stamps in error.log can be compared literally. It comes before rt
  // because members are built in declaration order and rt's initialiser uses it.
  os::FixedClock clock{{2024, 1, 31, 14, 30, 5}};
  Runtime rt{nullptr, os::defaultFileSystem(), clock};
};

// The label only names the failing case in the trace; bytes is the whole file.
struct LineEndCase {
  const char* label;
  std::string bytes;
};

TEST_F(IniFileTest, EveryLineEndReadsTheSameAndTheLastLineNeedsNoBreak) {
  const LineEndCase cases[] = {
      {"CR LF", "top=1\r\n[Sys]\r\na=x\r\nb=y\r\n"},
      {"CR", "top=1\r[Sys]\ra=x\rb=y\r"},
      {"LF", "top=1\n[Sys]\na=x\nb=y\n"},
      {"mixed", "top=1\n[Sys]\r\na=x\rb=y\n"},
      {"last line without break", "top=1\r\n[Sys]\r\na=x\r\nb=y"},
      {"LF, last line without break", "top=1\n[Sys]\na=x\nb=y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto ini = load(c.bytes);
    EXPECT_EQ(ini->ReadString("", "top").str(), "1");
    EXPECT_EQ(ini->ReadString("Sys", "a").str(), "x");
    EXPECT_EQ(ini->ReadString("Sys", "b").str(), "y");
    // The list keeps file order, and no empty key shows up where a CR LF pair was read.
    EXPECT_EQ(ini->ReadSection("Sys"), (std::vector<std::string>{"a", "b"}));
    // Whatever came in, the file goes out with CR LF.
    EXPECT_EQ(rewrite(*ini), "top=1\r\n[Sys]\r\na=x\r\nb=y\r\n\r\n");
  }
}

TEST_F(IniFileTest, LinesCrossingBlockBoundariesAreWhole) {
  // A CR LF pair or a long key split between two 256-byte blocks.
  std::string longValue(300, 'v');
  // The header takes 5 bytes and the comment 248, so CR and LF sit at offsets 253 and 254 and k at
  // 255, the last byte of the first block. The equals sign opens the second block and the value
  // runs on into the third.
  std::string bytes = "[S]\r\n" + std::string(248, ';') + "\r\nk=" + longValue + "\r\nz=1";
  auto ini = load(bytes);
  EXPECT_EQ(ini->ReadString("S", "k").str(), longValue);
  EXPECT_EQ(ini->ReadString("S", "z").str(), "1");

  // The splitter gives the same lines wherever the blocks are cut.
  const std::string text = "a\r\nb\rc\nd\r\n\r\ne";
  std::vector<std::string> whole;
  IniLineSplitter s0;
  s0.feed(text, whole);
  // finish hands over the text after the last break; without it the final e would be lost.
  s0.finish(whole);
  EXPECT_EQ(whole, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  // Both ends are included, so an empty first or second piece is tried too. At cut 2 the CR ends
  // one piece and the LF starts the next, and they must still count as one line end.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    std::vector<std::string> lines;
    IniLineSplitter s;
    s.feed(std::string_view(text).substr(0, cut), lines);
    s.feed(std::string_view(text).substr(cut), lines);
    s.finish(lines);
    EXPECT_EQ(lines, whole) << "cut at " << cut;
  }
}

TEST_F(IniFileTest, NamesAndValuesKeepTheirBlanks) {
  auto ini = load("[Sys]\r\nKey = value \r\n");
  // Nothing is trimmed: the blank before the equals sign belongs to the name, so Key without it is
  // a different key and gives nil.
  EXPECT_EQ(ini->ReadString("Sys", "Key ").str(), " value ");
  EXPECT_TRUE(ini->ReadString("Sys", "Key").isNil());
  EXPECT_EQ(ini->ReadSection("Sys"), (std::vector<std::string>{"Key "}));
}

TEST_F(IniFileTest, LookupsIgnoreLetterCase) {
  auto ini = load("[SYSTEM]\r\nPrinterName=LPT1\r\n[kasa2]\r\nprintertype=WIN32\r\n");
  EXPECT_EQ(ini->ReadString("System", "printername").str(), "LPT1");
  EXPECT_EQ(ini->ReadString("system", "PRINTERNAME").str(), "LPT1");
  EXPECT_EQ(ini->ReadString("KASA2", "PrinterType").str(), "WIN32");
  EXPECT_EQ(ini->ReadSection("system"), (std::vector<std::string>{"PrinterName"}));
  EXPECT_EQ(ini->ReadSection("SYSTEM"), (std::vector<std::string>{"PrinterName"}));
  // Replacing a value keeps the stored spelling of the name.
  ini->WriteString("system", "PRINTERNAME", "LPT2");
  EXPECT_EQ(rewrite(*ini), "[SYSTEM]\r\nPrinterName=LPT2\r\n\r\n[kasa2]\r\nprintertype=WIN32\r\n\r\n");
}

TEST_F(IniFileTest, ReadSectionAndReadSections) {
  auto ini = load("t1=a\r\n;c\r\nt2=b\r\n[One]\r\n;note\r\nk=1\r\nj\r\n[Two]\r\n[One]\r\nx=2\r\n");
  // Comment lines are stored but never listed as keys.
  EXPECT_EQ(ini->ReadSection(""), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(ini->ReadSection("one"), (std::vector<std::string>{"k", "j"}));
  EXPECT_TRUE(ini->ReadSection("Two").empty());
  EXPECT_TRUE(ini->ReadSection("Three").empty());
  // Equal names are not merged, so One is listed twice, in file order.
  EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"One", "Two", "One"}));
  // The first of two equal sections answers.
  EXPECT_TRUE(ini->ReadString("One", "x").isNil());
  // A line without an equals sign is a key with an empty value, which differs from the nil of a
  // missing key.
  EXPECT_EQ(ini->ReadString("One", "j").str(), "");
}

TEST_F(IniFileTest, OddLinesAreReadAsTheSyntaxSays) {
  auto ini = load(
      "[Open\r\nk=1\r\n[Closed] trailing\r\nno equals sign\r\na=b=c\r\n [Indented]\r\n");
  // A header without its closing bracket takes the rest of the line as its name, and text after a
  // closing bracket is dropped. A blank before the bracket makes the line an ordinary key.
  EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"Open", "Closed"}));
  EXPECT_EQ(ini->ReadString("Open", "k").str(), "1");
  EXPECT_EQ(ini->ReadString("Closed", "no equals sign").str(), "");
  // Only the first equals sign divides name from value.
  EXPECT_EQ(ini->ReadString("Closed", "a").str(), "b=c");
  EXPECT_EQ(ini->ReadString("Closed", " [Indented]").str(), "");
}

TEST_F(IniFileTest, DeleteKeyOfAMissingKeyOrSectionChangesNothing) {
  // Already laid out the way UpdateFile writes, with a blank line after the section, so an
  // unchanged instance must give back identical bytes.
  const std::string text = ";head\r\ntop=1\r\n[S]\r\na=1\r\n;c\r\nb=2\r\n\r\n";
  auto ini = load(text);
  ini->DeleteKey("S", "zz");
  ini->DeleteKey("Nope", "a");
  ini->DeleteKey("", "zz");
  EXPECT_EQ(rewrite(*ini), text);
  // Both names differ in case from the file and are still found; the comments around the removed
  // keys stay.
  ini->DeleteKey("s", "A");
  ini->DeleteKey("", "TOP");
  EXPECT_EQ(rewrite(*ini), ";head\r\n[S]\r\n;c\r\nb=2\r\n\r\n");
}

TEST_F(IniFileTest, WriteStringPlacesNewKeys) {
  auto ini = load(";first comment\r\nold=1\r\n[S]\r\na=1\r\n");
  // A new key without a section goes to the very top, even above the comment, because anything
  // after a header would belong to that section. In [S] a new key goes last, an unknown section is
  // appended, and an existing key changes in place.
  ini->WriteString("", "NewTop", "x");
  ini->WriteString("s", "Added", "y");
  ini->WriteString("Fresh", "k", "z");
  ini->WriteString("", "OLD", "2");
  EXPECT_EQ(rewrite(*ini),
            "NewTop=x\r\n;first comment\r\nold=2\r\n[S]\r\na=1\r\nAdded=y\r\n\r\n"
            "[Fresh]\r\nk=z\r\n\r\n");
}

TEST_F(IniFileTest, EmptyKeyIsRefusedWithANoteInErrorLog) {
  auto ini = load("[S]\r\na=1\r\n");
  // The refusal comes before any change: two log lines, and the file is rewritten with its old
  // contents.
  ini->WriteString("S", "", "x");
  ini->WriteString("", "", "x");
  EXPECT_EQ(dir.read("error.log"), "2024-01-31 14:30:05  Must specify an identifier\r\n"
                                   "2024-01-31 14:30:05  Must specify an identifier\r\n");
  EXPECT_EQ(rewrite(*ini), "[S]\r\na=1\r\n\r\n");
}

TEST_F(IniFileTest, CommentsStayAndBlankLinesGo) {
  // Lines holding only blanks or a tab count as blank. The blank line the writer adds follows
  // sections only, so none appears after these comments.
  auto ini = load("\r\n; one\r\n   \r\n\t\r\n;two\n\n\r\n");
  EXPECT_EQ(rewrite(*ini), "; one\r\n;two\r\n");
}

TEST_F(IniFileTest, TypedReadsAndWrites) {
  auto ini = load("[S]\r\nupper=.T.\r\nlower=.t.\r\nword=abc\r\n");
  // .T. in capitals reads as false even against a default of true: the value is compared by exact
  // case, and the default serves only when the key is missing.
  EXPECT_FALSE(ini->ReadBool("S", "upper", true));
  EXPECT_TRUE(ini->ReadBool("S", "lower", false));
  EXPECT_TRUE(ini->ReadBool("S", "missing", true));
  EXPECT_FALSE(ini->ReadBool("S", "missing", false));
  // Text that is not a number gives 0, not the default of 5.
  EXPECT_EQ(ini->ReadNumber("S", "word", Value(5)).num(), 0);
  EXPECT_EQ(ini->ReadNumber("S", "missing", Value(5)).num(), 5);

  ini->WriteNumber("S", "n", Value(12));
  ini->WriteBool("S", "b", false);
  ini->WriteDate("S", "d", Date::fromYmd(2024, 1, 31));
  EXPECT_EQ(ini->ReadString("S", "n").str(), "12");
  EXPECT_EQ(ini->ReadNumber("S", "n", Value(0)).num(), 12);
  EXPECT_EQ(ini->ReadString("S", "b").str(), ".f.");
  // Dates are stored as eight digits, year first, and ReadDate takes the same form back.
  EXPECT_EQ(ini->ReadString("S", "d").str(), "20240131");
  EXPECT_EQ(ini->ReadDate("S", "d", Date{}), Date::fromYmd(2024, 1, 31));
  EXPECT_EQ(ini->ReadDate("S", "missing", Date::fromYmd(2000, 2, 29)), Date::fromYmd(2000, 2, 29));
}

TEST_F(IniFileTest, EraseSection) {
  auto ini = load("t=1\r\n;c\r\n[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\n");
  // Only the first match goes: [A] is removed and the later [a] stays.
  ini->EraseSection("a");
  EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"B", "a"}));
  // An empty name clears the keys above the first section but leaves the comment there.
  ini->EraseSection("");
  EXPECT_EQ(rewrite(*ini), ";c\r\n[B]\r\nk=2\r\n\r\n[a]\r\nk=3\r\n\r\n");
}

TEST_F(IniFileTest, NewCreatesAMissingFileAndRefusesAnEmptyName) {
  auto ini = TINIFILE_X();
  ASSERT_EQ(ini->New(rt, "fresh.ini"), ini.get());
  EXPECT_TRUE(dir.exists("fresh.ini"));
  EXPECT_EQ(dir.read("fresh.ini"), "");
  EXPECT_TRUE(ini->Contents.empty());

  auto none = TINIFILE_X();
  // Callers must check the result: with an empty name New returns null and leaves a line in
  // error.log.
  EXPECT_EQ(none->New(rt, ""), nullptr);
  EXPECT_EQ(dir.read("error.log"), "2024-01-31 14:30:05  No filename passed to TIniFILE_X():New()\r\n");
}

TEST_F(IniFileTest, UpdateFileRecreatesADeletedFile) {
  auto ini = load("[S]\r\na=1\r\n");
  // The contents live in the instance, so deleting the file after New loses nothing and UpdateFile
  // creates it again.
  std::remove("test.ini");
  EXPECT_EQ(rewrite(*ini), "[S]\r\na=1\r\n\r\n");
}

TEST_F(IniFileTest, BinaryGarbageNeverCrashes) {
  // A fixed seed gives the same junk on each run, so a failure can be repeated.
  std::mt19937 gen(7);
  std::string junk(64 * 1024, '\0');
  for (auto& c : junk) c = char(gen() & 0xFF);
  auto ini = load(junk);
  ini->ReadSections();
  ini->ReadString("", "x");
  ini->WriteString("S", "k", "v");
  std::string out = rewrite(*ini);
  EXPECT_NE(out.find("[S]\r\nk=v\r\n"), std::string::npos);
  // What was read reads back the same way once written with CR LF.
  auto again = load(out);
  // Compared with the list after the write, so the added [S] is part of both sides.
  EXPECT_EQ(again->ReadSections(), ini->ReadSections());
}

TEST_F(IniFileTest, OneEnormousLineIsOneKey) {
  std::string line(6 * 1024 * 1024, 'x');
  // With the equals sign at index 100 the key is 100 characters long and the value is the length
  // less 101, the key and the sign itself.
  line[100] = '=';
  auto ini = load(line);
  ASSERT_EQ(ini->ReadSection(""), (std::vector<std::string>{std::string(100, 'x')}));
  EXPECT_EQ(ini->ReadString("", std::string(100, 'x')).str().size(), line.size() - 101);
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsEmpty) {
  // Tests run as root, so a directory stands in for an unreadable file.
  ASSERT_TRUE(std::filesystem::create_directory("test.ini"));
  auto ini = TINIFILE_X();
  // An unreadable file is not a failure of New; the instance is usable and just holds nothing.
  ASSERT_EQ(ini->New(rt, "test.ini"), ini.get());
  EXPECT_TRUE(ini->Contents.empty());
  ini->WriteString("S", "k", "v");
  ini->UpdateFile(rt);  // cannot be created: nothing written, no message
  EXPECT_TRUE(std::filesystem::is_directory("test.ini"));
}

// A rewrite that fails at any step (the disk full at the write, the sync or
// the close, a rename refused) leaves the old file whole and no stray file,
// and is reported once; Retry writes again.
TEST(IniFileRewrite, AFailedRewriteLeavesTheOldFileWholeAndIsReported) {
  // Two sections, of which only the first is changed, so a partly written file would show up as a
  // difference.
  const std::string old = "[Station1]\r\nPrinterName=TESTQ\r\n\r\n[Station2]\r\nPrinterName=HP\r\n\r\n";
  struct Case {
    const char* step;
    int failAt;  // counted on the ".new" file: 1 create, 2 write, 3 commit, 4 close, 5 rename
    int oscode;
  } cases[] = {{"write", 2, os::OS_NO_SPACE}, {"commit", 3, os::OS_GENERAL}, {"close", 4, os::OS_NO_SPACE}, {"rename", 5, os::OS_ACCESS_DENIED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    TempDir dir;
    FaultyFileSystem fs;
    // Limits the counting to the temporary file, so reading racho.ini in New does not use up
    // steps.
    fs.watch = [](const std::string& p) { return p.find("racho.ini.new") != std::string::npos; };
    fs.failAt = c.failAt;
    fs.fault.ioCode = c.oscode;
    Runtime rt(nullptr, fs);
    // Collects the reports and answers them from a script. The script is empty at first, so the
    // first failure is reported and not retried.
    auto& errs = recordErrors(rt);
    dir.write("racho.ini", old);
    auto ini = TINIFILE_X();
    ASSERT_EQ(ini->New(rt, "racho.ini"), ini.get());
    ini->WriteString("Station1", "PrinterName", "LPT2");
    ini->UpdateFile(rt);
    // Proves the fault really struck; otherwise the checks below could pass without testing
    // anything.
    ASSERT_EQ(fs.failures, 1);
    EXPECT_EQ(dir.read("racho.ini"), old);
    EXPECT_FALSE(dir.exists("racho.ini.new"));
    ASSERT_EQ(errs.reports.size(), 1u);
    EXPECT_EQ(errs.reports[0].text(), "Error BASE/2016  Write error: racho.ini");
    EXPECT_EQ(errs.reports[0].oscode, c.oscode);
    EXPECT_TRUE(errs.reports[0].canRetry);
    EXPECT_TRUE(errs.reports[0].canDefault);

    // Retry, the disk freed meanwhile: the new contents arrive whole.
    errs.reports.clear();
    errs.script.push_back(ErrorAction::Retry);
    // Restarting the count arms the same fault again. The first attempt fails and is reported
    // once, and by the second the count has passed failAt, so it goes through.
    fs.calls = 0;
    ini->UpdateFile(rt);
    EXPECT_EQ(errs.reports.size(), 1u);
    EXPECT_EQ(dir.read("racho.ini"),
              "[Station1]\r\nPrinterName=LPT2\r\n\r\n[Station2]\r\nPrinterName=HP\r\n\r\n");
    EXPECT_FALSE(dir.exists("racho.ini.new"));
  }
}

}  // namespace
