// Sharing a table with another process: share modes of the open, the
// positions of record, file and header locks as the other process sees
// them, appends serialised by the header lock, and records read fresh once
// locked.
#include <algorithm>
#include <set>

#include "tests/storage_share/share_testing.h"

namespace {

using ProcessShareTest = ShareTest;

TEST_F(ProcessShareTest, ExclusiveTableCannotBeOpenedByAnotherProcess) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  Agent other;
  EXPECT_EQ(other.ask("open t shared"), "fail 21/1001/32");
  EXPECT_EQ(other.ask("open t excl"), "fail 21/1001/32");
  // Nor does the exclusive table lock any byte.
  EXPECT_EQ(other.ask("probe t.dbf 0 0"), "free");
  DBCLOSEAREA(rt);
  EXPECT_EQ(other.ask("open t excl"), "ok");
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "t", {}, Value(true)));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/21/1001"}));
  EXPECT_EQ(errs.reports[0].oscode, 32);
  EXPECT_EQ(other.quit(), 0);
}

TEST_F(ProcessShareTest, RecordAndFileLocksAsTheOtherProcessSeesThem) {
  openShared();
  Agent other;
  ASSERT_EQ(other.ask("open t shared"), "ok");
  ASSERT_TRUE(DBRLOCK(rt, Value(5)));
  EXPECT_EQ(other.ask("probe t.dbf 0 0"), heldAt(kP + 5, 1));
  EXPECT_EQ(other.ask("rlock 4"), "held");
  EXPECT_EQ(other.ask("rlock 6"), "held");
  EXPECT_EQ(other.ask("rlock 5"), "refused");
  EXPECT_EQ(other.ask("flock"), "refused");
  EXPECT_EQ(other.ask("unlock"), "ok");

  // Method 1 gives up the earlier record lock, method 2 keeps it.
  bool held = false;
  ASSERT_TRUE(table().lock(LockMethod::Record, 3, held) && held);
  EXPECT_EQ(other.ask("probe t.dbf 0 0"), heldAt(kP + 3, 1));
  ASSERT_TRUE(table().lock(LockMethod::RecordKeep, 8, held) && held);
  EXPECT_EQ(other.ask("probe t.dbf " + std::to_string(kP + 3) + " 1"), heldAt(kP + 3, 1));
  EXPECT_EQ(other.ask("probe t.dbf " + std::to_string(kP + 8) + " 1"), heldAt(kP + 8, 1));

  ASSERT_TRUE(FLOCK(rt));
  EXPECT_EQ(other.ask("probe t.dbf 0 0"), heldAt(kP + 1, 1000000000ull));
  EXPECT_EQ(other.ask("probe t.dbf " + std::to_string(kP) + " 1"), "free");
  EXPECT_EQ(other.ask("probe t.dbf " + std::to_string(2 * kP + 1) + " 1"), "free");
  EXPECT_EQ(other.ask("rlock 1"), "refused");
  EXPECT_EQ(other.ask("flock"), "refused");
  DBUNLOCK(rt);
  EXPECT_EQ(other.ask("probe t.dbf 0 0"), "free");
  EXPECT_EQ(other.ask("flock"), "held");
  EXPECT_FALSE(DBRLOCK(rt, Value(1)));
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_EQ(other.quit(), 0);
}

TEST_F(ProcessShareTest, AppendWaitsForTheHeaderLock) {
  openShared();
  Agent other;
  ASSERT_EQ(other.ask("open t shared"), "ok");
  ASSERT_TRUE(table().rawLock(LockAction::LockHeader, 0));
  other.send("append NEW");
  EXPECT_EQ(other.answer(400), "timeout");  // waiting for byte 1,000,000,000
  ASSERT_TRUE(table().rawLock(LockAction::UnlockHeader, 0));
  EXPECT_EQ(other.answer(), "ok 11");
  // The append is over: its header lock is gone, the record is in the file
  // and the header counts it.
  EXPECT_EQ(probe(kP, 1), "free");
  EXPECT_EQ(RECCOUNT(rt), 11);
  std::string bytes = dir.read("t.dbf");
  EXPECT_EQ(le::get32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), 11u);
  DBGOTO(rt, Value(11));
  EXPECT_EQ(name(), "NEW");
  EXPECT_EQ(other.quit(), 0);
}

TEST_F(ProcessShareTest, AppendHoldsTheNewRecordAndNeedsItsLock) {
  openShared();
  Agent other;
  ASSERT_EQ(other.ask("open t shared"), "ok");
  ASSERT_TRUE(DBAPPEND(rt));
  EXPECT_EQ(RECNO(rt), 11);
  EXPECT_EQ(other.ask("probe t.dbf 0 0"), heldAt(kP + 11, 1));  // the header lock is gone already
  EXPECT_EQ(other.ask("rlock 11"), "refused");
  DBUNLOCK(rt);
  // While the other process holds the file lock the new record cannot be
  // locked: the append fails and gives the header lock back.
  ASSERT_EQ(other.ask("flock"), "held");
  EXPECT_FALSE(DBAPPEND(rt));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/40/1024"}));
  EXPECT_TRUE(errs.reports[0].canDefault);
  EXPECT_EQ(other.ask("probe t.dbf " + std::to_string(kP) + " 1"), "free");
  EXPECT_EQ(RECCOUNT(rt), 11);
  EXPECT_EQ(other.quit(), 0);
}

TEST_F(ProcessShareTest, ChangesNeedALockAndLockedRecordsAreReadFresh) {
  openShared();
  DBGOTO(rt, Value(7));
  EXPECT_EQ(name(), "K07");
  // Changing an unlocked shared record is refused (the report offers only
  // Quit; the script answers in the user's place).
  errs.script = {ErrorAction::Default};
  fieldPut(rt, "FIELD", "NAME", Value("mine"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/38/1022"}));
  EXPECT_FALSE(errs.reports[0].canRetry || errs.reports[0].canDefault);
  errs.reports.clear();

  Agent other;
  ASSERT_EQ(other.ask("open t shared"), "ok");
  EXPECT_EQ(other.ask("put 7 theirs"), "ok");
  EXPECT_EQ(name(), "K07");  // the buffer still holds what was read
  ASSERT_TRUE(DBRLOCK(rt, Value(7)));
  EXPECT_EQ(name(), "theirs");
  EXPECT_EQ(other.ask("put 7 again"), "refused");
  fieldPut(rt, "FIELD", "NAME", Value("mine"));
  DBUNLOCK(rt);
  EXPECT_EQ(other.ask("put 7 again"), "ok");  // after ours was written
  // A file lock reads the current record fresh too.
  ASSERT_TRUE(FLOCK(rt));
  EXPECT_EQ(name(), "again");
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_EQ(other.quit(), 0);
}

TEST_F(ProcessShareTest, TwoProcessesAppendingAtOnceLoseNoRecord) {
  openShared();
  Agent other;
  ASSERT_EQ(other.ask("open t shared"), "ok");
  constexpr int kEach = 300;
  other.send("appendmany " + std::to_string(kEach) + " B");
  for (int i = 0; i < kEach; ++i) {
    ASSERT_TRUE(DBAPPEND(rt));
    fieldPut(rt, "FIELD", "NAME", Value("A" + std::to_string(i)));
  }
  DBUNLOCK(rt);
  EXPECT_EQ(other.answer(60000), "ok");
  EXPECT_EQ(other.ask("close"), "ok");
  DBCLOSEAREA(rt);
  EXPECT_TRUE(errs.reports.empty());

  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(RECCOUNT(rt), 10 + 2 * kEach);
  std::string bytes = dir.read("t.dbf");
  EXPECT_EQ(le::get32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), uint32_t(10 + 2 * kEach));
  std::multiset<std::string> names;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) names.insert(name());
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(names.count("A" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(names.count("B" + std::to_string(i)), 1u) << i;
  }
  EXPECT_EQ(names.size(), size_t(10 + 2 * kEach));
  EXPECT_EQ(other.quit(), 0);
}

}  // namespace
