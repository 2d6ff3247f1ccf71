// A shared table must lie wholly below the positions of its byte-range locks
// (1,000,000,000 bytes under schemes 1 and 2): a larger one would lock its
// own records, and Windows' mandatory locks would keep every other open from
// them. Such a table is not shared, and no append may reach the locks.
#include <filesystem>

#include "console/headless_terminal.h"
#include "storage/dbf_lockscheme.h"
#include "tests/storage/storage_testing.h"

namespace {

class LockLimitTest : public StorageTest {
 protected:
  // T.DBF: header length 32 + 2 * 32 + 2 = 98, record length 16, the file
  // made `size` bytes long (sparse: no disk is spent on it).
  void makeTable(uint64_t size) {
    create("t", {fld("NAME", 'C', 10), fld("NUM", 'N', 5)});
    std::filesystem::resize_file(dir.path() + "/t.dbf", size);
  }
  bool openShared() { return DBUSEAREA(rt, false, "", "t", "", Value(true)); }
  DbfArea& table() { return *static_cast<DbfArea*>(cur()); }
};

TEST_F(LockLimitTest, ASharedTableReachingTheLocksIsRefusedWithALockFailure) {
  makeTable(1000000001);
  EXPECT_FALSE(openShared());
  ASSERT_EQ(codes(), (std::vector<std::string>{"DBFNTX/41/1038"}));
  EXPECT_EQ(errs.reports[0].filename, "t.dbf");
  EXPECT_TRUE(errs.reports[0].canDefault);
  EXPECT_FALSE(errs.reports[0].canRetry);
  EXPECT_EQ(cur(), nullptr);
  // Opened for sole use it takes no locks at all; under scheme 4 the locks
  // lie at 4,000,000,000.
  errs.reports.clear();
  EXPECT_TRUE(DBUSEAREA(rt, false, "", "t", "", Value(false)));
  DBCLOSEAREA(rt);
  rt.settings.set(SET_DBFLOCKSCHEME, Value(4));
  EXPECT_TRUE(openShared());
  EXPECT_TRUE(errs.reports.empty()) << ::testing::PrintToString(codes());
}

TEST_F(LockLimitTest, ATableEndingJustBelowTheLocksIsShared) {
  makeTable(1000000000);
  EXPECT_TRUE(openShared()) << ::testing::PrintToString(codes());
}

TEST_F(LockLimitTest, AnAppendThatWouldReachTheLocksIsRefused) {
  // 62,499,993 records end at byte 999,999,986; one more would end at
  // 1,000,000,002, over the header lock at 1,000,000,000.
  makeTable(98 + 62499993ull * 16);
  ASSERT_TRUE(openShared()) << ::testing::PrintToString(codes());
  EXPECT_FALSE(table().append(false));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/41/1038"}));
  uint32_t count = 0;
  ASSERT_TRUE(table().recordCount(count));
  EXPECT_EQ(count, 62499993u);
  // The header lock was given back: another open takes it at once.
  int other = rt.files.open("t.dbf", FO_READWRITE | FO_SHARED).handle;
  ASSERT_GE(other, 0);
  EXPECT_TRUE(rt.files.lock(other, 1000000000, 1, true, false));
  rt.files.close(other);
  DBCLOSEAREA(rt);

  // Under scheme 4 the same append is far from the locks.
  rt.settings.set(SET_DBFLOCKSCHEME, Value(4));
  ASSERT_TRUE(openShared());
  EXPECT_TRUE(table().append(false));
  ASSERT_TRUE(table().recordCount(count));
  EXPECT_EQ(count, 62499994u);
}

// Another program holds the header lock for good; the break key ends the
// append's wait for it, and the program with it.
TEST_F(LockLimitTest, ABreakEndsTheWaitForTheHeaderLock) {
  create("t", {fld("NAME", 'C', 10), fld("NUM", 'N', 5)});
  std::unique_ptr<os::File> other;
  ASSERT_EQ(os::defaultFileSystem().open("t.dbf", os::Access::ReadWrite, os::Share::Shared, other), os::OS_OK);
  ASSERT_EQ(other->lock(1000000000, 1, true, false), os::OS_OK);
  ASSERT_TRUE(openShared());
  dynamic_cast<HeadlessTerminal&>(rt.terminal()).sendBreak();
  EXPECT_THROW(table().append(false), ProgramEnd);
  uint32_t count = 1;
  ASSERT_TRUE(table().recordCount(count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(errs.reports.empty()) << ::testing::PrintToString(codes());
}

TEST(LockScheme, TheLowestLockOfEachScheme) {
  struct Case {
    int scheme;
    bool flagBit0;
    uint64_t lowest;
  } cases[] = {
      {1, false, 1000000000ull},          {2, false, 1000000000ull},
      {3, false, 1073741824ull},          {3, true, 2147483646ull - 134217727ull},
      {4, false, 4000000000ull},          {5, false, 0x7FFFFFFF00000001ull},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dbf::LockScheme(c.scheme, c.flagBit0, 98, 16).lowestLock(), c.lowest) << c.scheme << c.flagBit0;
}

}  // namespace
