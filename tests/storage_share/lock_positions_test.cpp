// Where the locks of a shared table lie under each lock scheme, how the
// lock methods treat the locks already held, and the exclusive table that
// needs none. Two work areas on one table hold separate locks, so one
// process sees the other's locks as another program would.
#include "tests/storage_share/share_testing.h"

namespace {

TEST_F(ShareTest, LockPositionsOfTheFiveSchemes) {
  // T.DBF: header length 32 + 2 * 32 + 2 = 98, record length 16.
  struct Case {
    int scheme;
    bool flagBit0;
    uint64_t record5, fileStart, fileLength, header;
  } cases[] = {
      {1, false, kP + 5, kP + 1, 1000000000ull, kP},
      {2, false, kP + 5, kP + 1, 1000000000ull, kP},
      {3, false, 1073741824ull + 98 + 4 * 16, 1073741825ull, 1073741821ull, 1073741824ull},
      {3, true, 2147483646ull - 5, 2147483646ull - 134217727ull, 134217727ull, 2147483646ull},
      {4, false, 4000000005ull, 4000000001ull, 294967295ull, 4000000000ull},
      {5, false, 0x7FFFFFFF00000006ull, 0x7FFFFFFF00000002ull, 2147483646ull, 0x7FFFFFFF00000001ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scheme) + (c.flagBit0 ? " with flag bit 0" : ""));
    std::string bytes = dir.read("t.dbf");
    bytes[28] = c.flagBit0 ? 1 : 0;
    dir.write("t.dbf", bytes);
    rt.settings.set(SET_DBFLOCKSCHEME, Value(c.scheme));
    openShared();
    bool held = false;
    ASSERT_TRUE(table().lock(LockMethod::Record, 5, held));
    EXPECT_TRUE(held);
    EXPECT_EQ(probe(0, 0), heldAt(c.record5, 1));  // length 0: to the end of all offsets
    ASSERT_TRUE(table().lock(LockMethod::File, 0, held));
    EXPECT_TRUE(held);
    EXPECT_EQ(probe(0, 0), heldAt(c.fileStart, c.fileLength));  // the record lock went with it
    ASSERT_TRUE(table().unlock(0));
    ASSERT_TRUE(table().rawLock(LockAction::LockHeader, 0));
    EXPECT_EQ(probe(0, 0), heldAt(c.header, 1));
    ASSERT_TRUE(table().rawLock(LockAction::UnlockHeader, 0));
    EXPECT_EQ(probe(0, 0), "free");
    DBCLOSEAREA(rt);
  }
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ShareTest, SchemeOutsideOneToFiveLocksNothing) {
  rt.settings.set(SET_DBFLOCKSCHEME, Value(6));
  openShared();
  bool held = true;
  ASSERT_TRUE(table().lock(LockMethod::Record, 5, held));
  EXPECT_FALSE(held);
  EXPECT_FALSE(table().rawLock(LockAction::LockHeader, 0));
  EXPECT_EQ(probe(0, 0), "free");
}

TEST_F(ShareTest, MethodOneReleasesTheOtherRecordLocksMethodTwoKeepsThem) {
  openShared();
  bool held = false;
  ASSERT_TRUE(table().lock(LockMethod::Record, 3, held) && held);
  EXPECT_EQ(probe(kP + 3, 1), heldAt(kP + 3, 1));
  ASSERT_TRUE(table().lock(LockMethod::Record, 5, held) && held);
  EXPECT_EQ(probe(kP + 3, 1), "free");
  EXPECT_EQ(probe(kP + 5, 1), heldAt(kP + 5, 1));
  ASSERT_TRUE(table().lock(LockMethod::RecordKeep, 7, held) && held);
  EXPECT_EQ(probe(kP + 5, 1), heldAt(kP + 5, 1));
  EXPECT_EQ(probe(kP + 7, 1), heldAt(kP + 7, 1));
  EXPECT_EQ(DBRLOCKLIST(rt), (std::vector<long>{5, 7}));
  // Record 0 is the current record.
  DBGOTO(rt, Value(2));
  ASSERT_TRUE(table().lock(LockMethod::RecordKeep, 0, held) && held);
  EXPECT_EQ(DBRLOCKLIST(rt), (std::vector<long>{5, 7, 2}));
  DBRUNLOCK(rt, Value(7));
  EXPECT_EQ(probe(kP + 7, 1), "free");
  EXPECT_EQ(DBRLOCKLIST(rt), (std::vector<long>{5, 2}));
  DBUNLOCK(rt);
  EXPECT_EQ(probe(0, 0), "free");
  EXPECT_TRUE(DBRLOCKLIST(rt).empty());
}

TEST_F(ShareTest, TwoAreasOnOneTableHoldSeparateLocks) {
  openShared("t", "one");
  ASSERT_TRUE(DBRLOCK(rt, Value(5)));
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "t", "two", Value(true)));
  EXPECT_FALSE(DBRLOCK(rt, Value(5)));
  EXPECT_TRUE(DBRLOCK(rt, Value(6)));
  DBSELECTAREA(rt, Value("one"));
  EXPECT_FALSE(FLOCK(rt));  // record 6 is the other area's
  EXPECT_TRUE(DBRLOCKLIST(rt).empty());  // the try gave up the lock of 5
  DBSELECTAREA(rt, Value("two"));
  EXPECT_EQ(DBRLOCKLIST(rt), (std::vector<long>{6}));
  EXPECT_TRUE(FLOCK(rt));
  EXPECT_TRUE(DBRLOCKLIST(rt).empty());
  DBSELECTAREA(rt, Value("one"));
  EXPECT_FALSE(DBRLOCK(rt, Value(1)));
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ShareTest, ExclusiveTableHoldsEveryLockWithoutTouchingTheFile) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  for (LockMethod method : {LockMethod::Record, LockMethod::RecordKeep, LockMethod::File}) {
    bool held = false;
    ASSERT_TRUE(table().lock(method, 4, held));
    EXPECT_TRUE(held) << int(method);
  }
  EXPECT_TRUE(table().rawLock(LockAction::LockHeader, 0));
  EXPECT_EQ(probe(0, 0), "free");
  EXPECT_TRUE(DBRLOCKLIST(rt).empty());
}

}  // namespace
