#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "tests/support/testing.h"

namespace {
void jobSettings(Runtime& rt) {
  SET(rt, SET_FILECASE, "LOWER");
  SET(rt, SET_DIRCASE, "LOWER");
  SET(rt, SET_TRIMFILENAME, true);
}
}  // namespace

TEST(FileNames, ConversionFollowsTrimCaseAndSeparatorSettings) {
  Runtime rt;
  EXPECT_EQ(rt.files.convert(" Dir\\Sub\\Name.DBF "), " Dir/Sub/Name.DBF ");
  jobSettings(rt);
  EXPECT_EQ(rt.files.convert(" Dir\\Sub\\Name.DBF "), "dir/sub/name.dbf");
  SET(rt, SET_FILECASE, "UPPER");
  EXPECT_EQ(rt.files.convert("Dir\\name.dbf"), "dir/NAME.DBF");
  SET(rt, SET_DIRCASE, "MIXED");
  EXPECT_EQ(rt.files.convert("Dir\\name.dbf"), "Dir/NAME.DBF");
  EXPECT_EQ(rt.settings.get(SET_FILECASE).str(), "UPPER");
}

TEST(FileNames, SetAnswersTheOldValue) {
  Runtime rt;
  EXPECT_FALSE(SET(rt, SET_DELETED, "ON").log());
  EXPECT_TRUE(SET(rt, SET_DELETED, false).log());
  EXPECT_EQ(SET(rt, SET_FILECASE, "lower").str(), "MIXED");
  EXPECT_EQ(SET(rt, SET_FILECASE).str(), "LOWER");
}

TEST(Files, ExistingNamesResolveWithoutRegardToCase) {
  TempDir dir;
  Runtime rt;
  dir.write("MAPKOD.DBF", "x");
  std::filesystem::create_directory(dir.path() + "/PDF");
  dir.write("PDF/Report.PDF", "y");
  jobSettings(rt);
  EXPECT_TRUE(rt.files.exists("MAPKOD.DBF"));
  EXPECT_TRUE(rt.files.exists("pdf\\report.pdf"));
  int h = rt.files.open("mapkod.dbf", FO_READ);
  ASSERT_GE(h, 0);
  char c = 0;
  EXPECT_EQ(rt.files.read(h, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  rt.files.close(h);
  // A new file takes the converted name.
  h = rt.files.create("NEW.TXT");
  ASSERT_GE(h, 0);
  rt.files.close(h);
  EXPECT_TRUE(dir.exists("new.txt"));
}

TEST(Files, ExistenceTestEdgeCases) {
  TempDir dir;
  Runtime rt;
  jobSettings(rt);
  dir.write("a.prn", "");
  std::filesystem::create_directory(dir.path() + "/zdublowa.prn");
  struct C {
    std::string name;
    bool want;
  } cases[] = {
      {"a.prn", true},
      {"*.prn", true},
      {"*.PRN", true},
      {"?.prn", true},
      {"*.dbf", false},
      {"zdublowa.prn", false},  // a directory is not a file
      {"", false},
      {"a.prn\\", false},
      {std::string(255, 'a'), false},
      {"nodir\\a.prn", false},
      {"  a.prn  ", true},  // trimmed by setting 112
  };
  for (const auto& c : cases) EXPECT_EQ(rt.files.exists(c.name), c.want) << '"' << c.name << '"';
  dir.write("b.prn", "");
  unlink((dir.path() + "/a.prn").c_str());
  EXPECT_TRUE(rt.files.exists("*.prn"));
}

TEST(Files, OpenAndCreateReportDosCodes) {
  TempDir dir;
  Runtime rt;
  EXPECT_LT(rt.files.open("missing.dbf", FO_READ), 0);
  EXPECT_EQ(rt.files.error(), OS_NOT_FOUND);
  EXPECT_LT(rt.files.open("nodir/missing.dbf", FO_READ), 0);
  EXPECT_EQ(rt.files.error(), OS_PATH_NOT_FOUND);
  EXPECT_LT(rt.files.create("nodir/x.txt"), 0);
  EXPECT_EQ(rt.files.error(), OS_PATH_NOT_FOUND);
  EXPECT_FALSE(rt.files.erase("missing.txt"));
  EXPECT_EQ(rt.files.error(), OS_NOT_FOUND);
}

TEST(Files, SharedOpensCoexistAndRangeLocksConflictBetweenOpens) {
  TempDir dir;
  dir.write("t.dbf", "0123456789");
  Runtime rt;
  int a = rt.files.open("t.dbf", FO_READWRITE | FO_SHARED);
  int b = rt.files.open("t.dbf", FO_READWRITE | FO_SHARED);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_TRUE(rt.files.lock(a, 1000000005, 1, true, false));
  EXPECT_FALSE(rt.files.lock(b, 1000000005, 1, true, false));
  EXPECT_TRUE(rt.files.lock(b, 1000000006, 1, true, false));
  EXPECT_TRUE(rt.files.unlock(a, 1000000005, 1));
  EXPECT_TRUE(rt.files.lock(b, 1000000005, 1, true, false));
  rt.files.close(a);
  rt.files.close(b);
}

TEST(Files, ZeroByteWriteCutsTheFile) {
  TempDir dir;
  dir.write("x.bin", "abcdef");
  Runtime rt;
  int h = rt.files.open("x.bin", FO_READWRITE);
  ASSERT_GE(h, 0);
  rt.files.seek(h, 3, FS_SET);
  EXPECT_EQ(rt.files.write(h, "", 0), 0);
  EXPECT_EQ(rt.files.size(h), 3);
  rt.files.close(h);
}

TEST(Files, DirectoryListsMatchesInNameOrder) {
  TempDir dir;
  Runtime rt;
  dir.write("b.prn", "12");
  dir.write("A.PRN", "1");
  dir.write("c.txt", "");
  auto list = rt.files.directory("*.prn");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "A.PRN");
  EXPECT_EQ(list[1].size, 2);
  EXPECT_TRUE(wildMatch("zdublo??.prn", "zdublo51.prn"));
  EXPECT_FALSE(wildMatch("*.prn", "x.prnx"));
}
