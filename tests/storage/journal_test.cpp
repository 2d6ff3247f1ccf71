// The rollback journal: a pass that ends is committed by deleting the
// journal; one that does not is undone by the next run to the byte; the
// journal is durable before the table changes; torn and foreign frames at
// its end are ignored; a table that changed since, or is held elsewhere, is
// left alone.
#include <cstring>
#include <filesystem>

#include "storage/journal_format.h"
#include "storage/journal_recovery.h"
#include "storage/rollback_journal.h"
#include "tests/storage/storage_testing.h"
#include "tests/storage/watched_file_system.h"

namespace {

constexpr uint32_t kWidth = 1000;  // 261 records to a block
constexpr int kRecords = 1000;      // four blocks

class JournalTest : public ::testing::Test {
 protected:
  JournalTest() : errs(recordErrors(rt)) { installStorage(rt); }

  void makeTable() {
    {
      DbfArea t(rt);
      ASSERT_TRUE(t.addField(fld("CODE", 'C', kWidth)));
      OpenInfo info;
      info.file = "t.dbf";
      ASSERT_TRUE(t.create(info));
      for (int i = 1; i <= kRecords; ++i) {
        ASSERT_TRUE(t.append(false));
        ASSERT_TRUE(t.putValue(1, Value("R" + std::to_string(i))));
      }
      ASSERT_TRUE(t.close());
    }
    original = dir.read("t.dbf");
  }
  DbfArea& table() { return *static_cast<DbfArea*>(workAreas(rt).cur()); }
  void put(long rec, const std::string& value) {
    DBGOTO(rt, Value(int(rec)));
    fieldPut(rt, "FIELD", "CODE", Value(value));
  }
  // Opens the table under a new journal, with one block per batch so that a
  // pass over it makes several batches.
  std::shared_ptr<RollbackJournal> startPass() {
    int code = 0;
    auto j = RollbackJournal::create(rt, "t.jrn", code);
    EXPECT_TRUE(j) << code;
    EXPECT_TRUE(DBUSEAREA(rt, false, "", "t.dbf"));
    EXPECT_TRUE(j && j->attach(table()));
    const size_t block = size_t(table().blocks().recordsPerBlock()) * (kWidth + 1);
    table().blocks().setLimits(2 * block, block);
    return j;
  }
  // Changes every record, some twice (within a batch and across batches),
  // and leaves the table without finishing: the pass was interrupted.
  void interruptedPass() {
    auto j = startPass();
    for (long r = 1; r <= kRecords; ++r) put(r, "NEW" + std::to_string(r));
    put(3, "AGAIN3");
    put(900, "AGAIN900");
    DBCLOSEAREA(rt);
    EXPECT_GE(j->batchesWritten(), 4u);
    EXPECT_NE(dir.read("t.dbf"), original);
  }
  JournalRecovery::State recover() {
    JournalRecovery rec(rt, "t.jrn");
    JournalRecovery::State s = rec.inspect();
    if (s == JournalRecovery::State::Ready) s = rec.apply();
    return s;
  }

  TempDir dir;
  WatchedFileSystem fs{".jrn"};
  Runtime rt{nullptr, fs};
  RecordingErrors& errs;
  std::string original;
};

TEST_F(JournalTest, AFinishedPassLeavesItsChangesAndNoJournal) {
  makeTable();
  auto j = startPass();
  put(10, "NEW10");
  put(700, "NEW700");
  DBCLOSEAREA(rt);
  EXPECT_TRUE(j->complete());
  EXPECT_TRUE(j->finish());
  EXPECT_FALSE(dir.exists("t.jrn"));
  std::string now = dir.read("t.dbf");
  EXPECT_NE(now.find("NEW700"), std::string::npos);
  EXPECT_EQ(recover(), JournalRecovery::State::Nothing);
  EXPECT_EQ(dir.read("t.dbf"), now);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(JournalTest, AnInterruptedPassIsUndoneToTheByteAndUndoingAgainChangesNothing) {
  makeTable();
  interruptedPass();
  ASSERT_TRUE(dir.exists("t.jrn"));
  std::string journal = dir.read("t.jrn");
  JournalRecovery rec(rt, "t.jrn");
  ASSERT_EQ(rec.inspect(), JournalRecovery::State::Ready);
  EXPECT_EQ(rec.tableNames(), std::vector<std::string>{"t.dbf"});
  ASSERT_EQ(rec.apply(), JournalRecovery::State::Done);
  EXPECT_EQ(rec.spansUndone(), uint64_t(kRecords + 2));
  EXPECT_EQ(dir.read("t.dbf"), original);
  EXPECT_FALSE(dir.exists("t.jrn"));
  // A run cut off after undoing, before the journal went, leaves it: the
  // next run undoes the same spans again, to the same bytes.
  dir.write("t.jrn", journal);
  EXPECT_EQ(recover(), JournalRecovery::State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);
  EXPECT_TRUE(errs.reports.empty());
}

// The journal's batch is durable before the table is written: when the
// journal cannot take it, the table keeps every byte.
TEST_F(JournalTest, WhenTheJournalFailsTheTableIsNotWritten) {
  struct Case {
    const char* what;
    int writesBefore, commitsBefore;
    JournalRecovery::State next;  // what the next run finds
  };
  // Writes of the journal: its header, the table frame, then batches.
  // Commits: the header's, then one per batch.
  // A batch written but not synced may still have reached the disk; undoing
  // it writes the bytes the table kept.
  const Case cases[] = {{"first batch not written", 2, -1, JournalRecovery::State::Nothing},
                        {"first batch not synced", -1, 1, JournalRecovery::State::Done},
                        {"third batch not written", 4, -1, JournalRecovery::State::Done}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DBCLOSEALL(rt);
    std::filesystem::remove("t.jrn");
    makeTable();
    fs.writes = fs.commits = 0;
    fs.failWritesAfter = c.writesBefore;
    fs.failCommitsAfter = c.commitsBefore;
    errs.reports.clear();
    auto j = startPass();
    std::string beforeFailure;
    try {
      for (long r = 1; r <= kRecords; ++r) {
        beforeFailure = dir.read("t.dbf");
        put(r, "NEW" + std::to_string(r));
      }
      DBCLOSEAREA(rt);
      FAIL() << "no write error";
    } catch (const ProgramEnd&) {
    }
    ASSERT_FALSE(errs.reports.empty());
    EXPECT_EQ(errs.reports[0].gencode, EG_WRITE);
    EXPECT_EQ(errs.reports[0].subcode, 1011);
    EXPECT_EQ(errs.reports[0].filename, "t.jrn");
    // Closing without a journal to write to drops the changes it holds.
    rt.areas->closeAll(rt);
    EXPECT_EQ(dir.read("t.dbf"), beforeFailure);
    EXPECT_FALSE(j->complete());
    j.reset();  // the program ended
    fs.failWritesAfter = fs.failCommitsAfter = -1;
    EXPECT_EQ(recover(), c.next);
    EXPECT_EQ(dir.read("t.dbf"), original);
  }
}

TEST_F(JournalTest, ATornLastFrameAndFramesOfAnotherJournalAreIgnored) {
  makeTable();
  interruptedPass();
  std::string journal = dir.read("t.jrn");
  // A frame of another journal (another nonce) after the end, whose span
  // would overwrite record 1: a valid checksum, but not this journal's.
  std::vector<uint8_t> f(journal::kFrameHead + journal::kBatchPayload + journal::kSpanHead + 4, 0);
  uint8_t* p = f.data() + journal::kFrameHead;
  le::put32(f.data(), uint32_t(f.size() - journal::kFrameHead));
  f[4] = journal::kBatch;
  journal::putU64(f.data() + 8, 12345);
  le::put32(p + 4, 1);
  le::put32(p + 8, 1);
  le::put16(p + 12, 1);
  le::put16(p + 14, 4);
  std::memcpy(p + 16, "XXXX", 4);
  f.resize(f.size() + 8);
  journal::putU64(f.data() + f.size() - 8, journal::checksum(f.data(), f.size() - 8));
  dir.write("t.jrn", journal + std::string(reinterpret_cast<const char*>(f.data()), f.size()));
  EXPECT_EQ(recover(), JournalRecovery::State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);

  // Cut inside its last frame, the batch of the second change of record
  // 900: every other batch is undone, that one is not, so record 900 keeps
  // the part of "AGAIN900" that its first change did not cover.
  interruptedPass();
  journal = dir.read("t.jrn");
  dir.write("t.jrn", journal.substr(0, journal.size() - 10));
  JournalRecovery rec(rt, "t.jrn");
  ASSERT_EQ(rec.inspect(), JournalRecovery::State::Ready);
  ASSERT_EQ(rec.apply(), JournalRecovery::State::Done);
  EXPECT_EQ(rec.spansUndone(), uint64_t(kRecords + 1));
  std::string now = dir.read("t.dbf");
  const size_t at900 = 66 + 1001 * 899;
  EXPECT_EQ(now.substr(0, at900), original.substr(0, at900));
  EXPECT_EQ(now.substr(at900 + 1001), original.substr(at900 + 1001));
  EXPECT_EQ(now.substr(at900 + 1, 8), "R900  00");
}

TEST_F(JournalTest, ATableThatChangedSinceIsLeftAloneWithTheJournal) {
  struct Case {
    const char* what;
    void (*change)(TempDir&);
  };
  const Case cases[] = {
      {"grown", [](TempDir& d) { d.write("t.dbf", d.read("t.dbf") + "x"); }},
      {"another record length",
       [](TempDir& d) {
         std::string b = d.read("t.dbf");
         b[10] = char(b[10] + 1);
         d.write("t.dbf", b);
       }},
      {"gone", [](TempDir&) { std::filesystem::remove("t.dbf"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("t.jrn");
    makeTable();
    interruptedPass();
    c.change(dir);
    std::string table = dir.read("t.dbf"), journal = dir.read("t.jrn");
    JournalRecovery rec(rt, "t.jrn");
    EXPECT_EQ(rec.inspect(), JournalRecovery::State::Changed);
    EXPECT_EQ(rec.failedFile(), "t.dbf");
    EXPECT_EQ(dir.read("t.dbf"), table);
    EXPECT_EQ(dir.read("t.jrn"), journal);
  }
}

TEST_F(JournalTest, ATableHeldByAnotherProgramIsLeftAloneUntilItIsFree) {
  makeTable();
  interruptedPass();
  std::string changed = dir.read("t.dbf");
  {
    Runtime other;
    int h = other.files.open("t.dbf", FO_READWRITE | FO_SHARED);
    ASSERT_GE(h, 0);
    JournalRecovery rec(rt, "t.jrn");
    EXPECT_EQ(rec.inspect(), JournalRecovery::State::Held);
    EXPECT_EQ(rec.failedFile(), "t.dbf");
    EXPECT_EQ(dir.read("t.dbf"), changed);
    EXPECT_TRUE(dir.exists("t.jrn"));
  }
  EXPECT_EQ(recover(), JournalRecovery::State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);
}

TEST_F(JournalTest, AJournalThatCoversNoTableWriteIsDroppedQuietly) {
  makeTable();
  // The pass was cut off before its first batch.
  {
    auto j = startPass();
    DBCLOSEAREA(rt);
  }
  ASSERT_TRUE(dir.exists("t.jrn"));
  EXPECT_EQ(recover(), JournalRecovery::State::Nothing);
  EXPECT_FALSE(dir.exists("t.jrn"));
  // Cut off while its header was being written.
  dir.write("t.jrn", "MKJOUR");
  EXPECT_EQ(recover(), JournalRecovery::State::Nothing);
  EXPECT_FALSE(dir.exists("t.jrn"));
  EXPECT_EQ(dir.read("t.dbf"), original);
}

TEST_F(JournalTest, ANewJournalNeverReplacesOneThatIsThere) {
  dir.write("T.JRN", "left by an interrupted run");
  int code = 0;
  EXPECT_FALSE(RollbackJournal::create(rt, "t.jrn", code));
  EXPECT_EQ(code, OS_FILE_EXISTS);
  EXPECT_EQ(dir.read("T.JRN"), "left by an interrupted run");
}

}  // namespace
