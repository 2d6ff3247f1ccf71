#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "console/headless_terminal.h"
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
  int h = rt.files.open("mapkod.dbf", FO_READ).handle;
  ASSERT_GE(h, 0);
  char c = 0;
  EXPECT_EQ(rt.files.read(h, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  rt.files.close(h);
  // A new file takes the converted name.
  h = rt.files.create("NEW.TXT").handle;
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

// Each call answers its own DOS code, and error() (FERROR) keeps the last.
TEST(Files, OpenAndCreateReportDosCodes) {
  TempDir dir;
  Runtime rt;
  dir.write("abc.txt", "abc");
  auto expectCode = [&](int code, int want, const char* what) {
    EXPECT_EQ(code, want) << what;
    EXPECT_EQ(rt.files.error(), want) << what;
  };
  Opened o = rt.files.open("missing.dbf", FO_READ);
  EXPECT_FALSE(o);
  EXPECT_LT(o.handle, 0);
  expectCode(o.code, os::OS_NOT_FOUND, "open of a missing file");
  expectCode(rt.files.open("nodir/missing.dbf", FO_READ).code, os::OS_PATH_NOT_FOUND, "open in a missing folder");
  expectCode(rt.files.create("nodir/x.txt").code, os::OS_PATH_NOT_FOUND, "create in a missing folder");
  expectCode(rt.files.createNew("abc.txt").code, os::OS_FILE_EXISTS, "createNew of an existing file");
  expectCode(rt.files.erase("missing.txt").code(), os::OS_NOT_FOUND, "erase of a missing file");
  expectCode(rt.files.close(99).code(), os::OS_INVALID_HANDLE, "close of a bad handle");
  expectCode(rt.files.readAt(99, 0, nullptr, 1).error, os::OS_INVALID_HANDLE, "read of a bad handle");

  o = rt.files.open("abc.txt", FO_READ);
  ASSERT_TRUE(o);
  EXPECT_EQ(o.code, os::OS_OK);
  char buf[8];
  // Past the end: fewer bytes and no error.
  const os::IoResult r = rt.files.readAt(o.handle, 1, buf, sizeof buf);
  EXPECT_EQ(r.bytes, 2);
  EXPECT_EQ(r.error, os::OS_OK);
  EXPECT_EQ(shortfallCode(r), os::OS_GENERAL);
  EXPECT_FALSE(transferred(r, sizeof buf));
  EXPECT_TRUE(transferred(r, 2));
  EXPECT_EQ(rt.files.size(o.handle).bytes, 3);
  EXPECT_EQ(sizeOrNone(rt.files.size(99)), -1);
  EXPECT_TRUE(rt.files.close(o.handle));
}

// Two shared opens of one file, as two work areas (or two programs) hold it.
class FilesTwoOpens : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("t.dbf", "0123456789");
    a = rt.files.open("t.dbf", FO_READWRITE | FO_SHARED).handle;
    b = rt.files.open("t.dbf", FO_READWRITE | FO_SHARED).handle;
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
  }
  TempDir dir;
  Runtime rt;
  int a = -1, b = -1;
};

TEST_F(FilesTwoOpens, SharedOpensCoexistAndRangeLocksConflictBetweenOpens) {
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
  int h = rt.files.open("x.bin", FO_READWRITE).handle;
  ASSERT_GE(h, 0);
  rt.files.seek(h, 3, FS_SET);
  EXPECT_EQ(rt.files.write(h, "", 0), 0);
  EXPECT_EQ(rt.files.size(h).bytes, 3);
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

// A waiting lock is tried again and again, never left to the system to wait
// for: the pauses between the tries are where a break can end it.
TEST_F(FilesTwoOpens, AWaitingLockTriesAgainWithGrowingPausesUntilGranted) {
  ASSERT_TRUE(rt.files.lock(a, 1000000000, 1, true, false));
  std::vector<int> pauses;
  rt.files.setLockWaiter([&](int ms) {
    pauses.push_back(ms);
    if (pauses.size() == 9) rt.files.unlock(a, 1000000000, 1);  // the other program lets go
    return true;
  });
  EXPECT_TRUE(rt.files.lock(b, 1000000000, 1, true, true));
  EXPECT_EQ(pauses, (std::vector<int>{1, 2, 4, 8, 16, 32, 50, 50, 50}));

  // Without waiting, or when the waiter gives up, the lock is refused (33).
  pauses.clear();
  EXPECT_FALSE(rt.files.lock(a, 1000000000, 1, true, false));
  EXPECT_EQ(rt.files.error(), os::OS_LOCK_VIOLATION);
  EXPECT_TRUE(pauses.empty());
  rt.files.setLockWaiter([&](int ms) {
    pauses.push_back(ms);
    return pauses.size() < 3;
  });
  EXPECT_FALSE(rt.files.lock(a, 1000000000, 1, true, true));
  EXPECT_EQ(rt.files.error(), os::OS_LOCK_VIOLATION);
  EXPECT_EQ(pauses.size(), 3u);
}

// The break key while a lock waits: the program ends there with the
// "Cancelled at:" lines, as at every record step. While the program is
// already ending (reports withheld), the wait is only given up. The lock is
// held by another open of the file, as another program would.
TEST(Files, ABreakEndsAWaitingLock) {
  TempDir dir;
  dir.write("t.ntx", "x");
  Runtime rt;
  auto& term = dynamic_cast<HeadlessTerminal&>(rt.terminal());
  std::unique_ptr<os::File> holder;
  ASSERT_EQ(os::defaultFileSystem().open("t.ntx", os::Access::ReadWrite, os::Share::Shared, holder), os::OS_OK);
  ASSERT_EQ(holder->lock(1000000000, 1, true, false), os::OS_OK);
  int h = rt.files.open("t.ntx", FO_READWRITE | FO_SHARED).handle;
  {
    WithheldReports withheld(rt);
    term.sendBreak();
    EXPECT_EQ(rt.files.lock(h, 1000000000, 1, true, true).code(), os::OS_LOCK_VIOLATION);
  }
  term.sendBreak();
  EXPECT_THROW(rt.files.lock(h, 1000000000, 1, true, true), ProgramEnd);

  // With setting 12 off the break key is ignored: the wait goes on until
  // the other lets go.
  SET(rt, SET_CANCEL, false);
  term.sendBreak();
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder->unlock(1000000000, 1);
  });
  EXPECT_TRUE(rt.files.lock(h, 1000000000, 1, true, true));
  other.join();
}
