// The rollback journal: a pass that ends is committed in the journal's
// header before the journal goes; one that does not is undone by the next
// run to the byte, but only once every record of every table is proved to
// be in a state the pass left it in; anything else (a table changed since,
// a damaged journal, a name that is not the job's) leaves every file as it
// is. The journal is durable before the table changes; only its last frame
// can be torn.
#include <cstring>
#include <filesystem>
#include <functional>

#include "os/portable/fixed_clock.h"
#include "storage/journal_format.h"
#include "storage/journal_recovery.h"
#include "storage/rollback_journal.h"
#include "tests/storage/journal_bytes.h"
#include "tests/storage/storage_testing.h"
#include "tests/storage/watched_file_system.h"

namespace {

constexpr uint32_t kWidth = 1000;  // 261 records to a block
constexpr int kRecords = 1000;      // four blocks
constexpr size_t kHeaderLength = 66;
constexpr size_t kRecordLength = kWidth + 1;

using State = JournalRecovery::State;
using Damage = JournalRecovery::Damage;
using Kind = JournalRecovery::Change::Kind;

// Where the code of record `r` (from 1) lies in the table file.
size_t codeAt(int r) { return kHeaderLength + size_t(r - 1) * kRecordLength + 1; }

// The pass below leaves every tenth record alone.
bool passChanges(int r) { return r % 10 != 0; }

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
    // The table frame is on the disk before any change can be.
    const int commits = fs.commits;
    EXPECT_TRUE(j && j->attach(table()));
    EXPECT_EQ(fs.commits, commits + 1);
    const size_t block = size_t(table().blocks().recordsPerBlock()) * kRecordLength;
    table().blocks().setLimits(2 * block, block);
    return j;
  }
  // Changes nine records in ten, record 501 twice before it is written,
  // records 3 and 900 again in batches of their own, and leaves the table
  // without finishing: the pass was interrupted.
  void changeRecords() {
    for (long r = 1; r <= kRecords; ++r) {
      if (!passChanges(int(r))) continue;
      put(r, "NEW" + std::to_string(r));
      if (r == 502) put(501, "TWICE501");
    }
    put(3, "AGAIN3");
    put(900, "AGAIN900");
  }
  void interruptedPass() {
    auto j = startPass();
    changeRecords();
    DBCLOSEAREA(rt);
    EXPECT_GE(j->batchesWritten(), 4u);
    EXPECT_NE(dir.read("t.dbf"), original);
    interrupted = dir.read("t.dbf");
  }
  // A new journal is refused, for the file that stands in its way.
  void expectCreateRefused(const std::string& because) {
    int code = 0;
    std::string file;
    EXPECT_FALSE(RollbackJournal::create(rt, "t.jrn", code, &file));
    EXPECT_EQ(code, os::OS_FILE_EXISTS);
    EXPECT_EQ(file, because);
  }
  State recover() {
    JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
    State s = rec.inspect();
    if (s == State::Ready) s = rec.apply();
    return s;
  }

  TempDir dir;
  WatchedFileSystem fs{".jrn"};
  os::FixedEntropy entropy{7};
  Runtime rt{nullptr, fs, os::systemClock(), entropy};
  RecordingErrors& errs;
  std::string original, interrupted;
};

TEST_F(JournalTest, AFinishedPassLeavesItsChangesAndNoJournal) {
  makeTable();
  auto j = startPass();
  put(10, "NEW10");
  put(700, "NEW700");
  DBCLOSEAREA(rt);
  EXPECT_TRUE(j->complete());
  EXPECT_TRUE(j->finish());
  EXPECT_TRUE(j->removed());
  EXPECT_FALSE(dir.exists("t.jrn"));
  EXPECT_FALSE(dir.exists("t.jrt"));
  std::string now = dir.read("t.dbf");
  EXPECT_NE(now.find("NEW700"), std::string::npos);
  EXPECT_EQ(recover(), State::Nothing);
  EXPECT_EQ(dir.read("t.dbf"), now);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(JournalTest, AnInterruptedPassIsUndoneToTheByteAndUndoingAgainChangesNothing) {
  makeTable();
  interruptedPass();
  ASSERT_TRUE(dir.exists("t.jrn"));
  std::string journal = dir.read("t.jrn");
  JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
  ASSERT_EQ(rec.inspect(), State::Ready);
  EXPECT_EQ(rec.tableNames(), std::vector<std::string>{"t.dbf"});
  ASSERT_EQ(rec.apply(), State::Done);
  // Nine records in ten, record 501 once more, 3 and 900 once more.
  EXPECT_EQ(rec.spansUndone(), uint64_t(kRecords - kRecords / 10 + 3));
  // Record 501 changed twice before one write: back to its first bytes.
  EXPECT_EQ(dir.read("t.dbf"), original);
  EXPECT_FALSE(dir.exists("t.jrn"));
  // A run cut off after undoing, before the journal went, leaves it: the
  // next run finds the tables before the pass, a state the pass had them
  // in, and undoes the same spans again, to the same bytes.
  dir.write("t.jrn", journal);
  EXPECT_EQ(recover(), State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);
  // So do the tables before the pass put back by hand over the
  // half-changed ones.
  dir.write("t.jrn", journal);
  EXPECT_EQ(recover(), State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);
  EXPECT_TRUE(errs.reports.empty());
}

// A kill stops a write between two pages of the file, a power cut keeps
// some pages of the writes that were not synced and loses others: a record
// whose changed bytes straddle a page boundary may hold its new bytes on one
// side and its old ones on the other. That, and only that, counts as a
// state the pass left.
TEST_F(JournalTest, ARecordTornAtAPageBoundaryIsUndoneButOneMixedElsewhereIsAChange) {
  makeTable();
  // The code of record 672 has a page boundary after its sixth byte.
  const int torn = 672;
  const size_t cut = codeAt(torn) + 6;
  ASSERT_EQ(cut % 4096, 0u);
  {
    auto j = startPass();
    put(torn, "ABCDEFGHIJ");
    put(torn + 1, "ABCDEFGHIJ");
    DBCLOSEAREA(rt);
  }
  interrupted = dir.read("t.dbf");
  // "ABCDEF" before the boundary, the old code's bytes after it.
  const size_t rest = 4;
  std::string table = interrupted;
  table.replace(cut, rest, original.substr(cut, rest));
  ASSERT_NE(table.substr(codeAt(torn), 10), original.substr(codeAt(torn), 10));
  ASSERT_NE(table.substr(codeAt(torn), 10), interrupted.substr(codeAt(torn), 10));
  const std::string journal = dir.read("t.jrn");
  dir.write("t.dbf", table);
  EXPECT_EQ(recover(), State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);

  // The same mix one byte off the boundary is no state of the pass.
  table = interrupted;
  table.replace(cut + 1, rest - 1, original.substr(cut + 1, rest - 1));
  dir.write("t.dbf", table);
  dir.write("t.jrn", journal);
  JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
  EXPECT_EQ(rec.inspect(), State::Changed);
  ASSERT_EQ(rec.changes().size(), 1u);
  EXPECT_EQ(rec.changes()[0].records, 1u);
  EXPECT_EQ(dir.read("t.dbf"), table);
  EXPECT_EQ(dir.read("t.jrn"), journal);
}

// The journal's batch is durable before the table is written: when the
// journal cannot take it, the table keeps every byte.
TEST_F(JournalTest, WhenTheJournalFailsTheTableIsNotWritten) {
  struct Case {
    const char* what;
    int writesBefore, commitsBefore;
    State next;  // what the next run finds
  };
  // Writes of the journal (under its name): the table frame in three
  // pieces (head, the records' checksums, its own checksum), then a batch
  // each. Commits: the table frame's, then one per batch. A batch written
  // but not synced may still have reached the disk; undoing it writes the
  // bytes the table kept.
  const Case cases[] = {{"first batch not written", 3, -1, State::Nothing},
                        {"first batch not synced", -1, 1, State::Done},
                        {"third batch not written", 5, -1, State::Done}};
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
    EXPECT_FALSE(j->finish());
    j.reset();  // the program ended
    fs.failWritesAfter = fs.failCommitsAfter = -1;
    EXPECT_EQ(recover(), c.next);
    EXPECT_EQ(dir.read("t.dbf"), original);
  }
}

// The pass is not complete while a table has not reached the disk: the
// journal stays as it is, and the next run undoes what was written.
TEST_F(JournalTest, AnIncompletePassKeepsItsJournalForTheNextRun) {
  makeTable();
  auto j = startPass();
  changeRecords();
  ASSERT_GE(j->batchesWritten(), 3u);
  EXPECT_FALSE(j->complete());
  EXPECT_FALSE(j->finish());
  EXPECT_TRUE(dir.exists("t.jrn"));
  DBCLOSEAREA(rt);
  j.reset();
  EXPECT_EQ(recover(), State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);
}

// The commit is the header's state, synced while the journal is still open;
// the delete after it may fail (another program holding the file a moment)
// without harm: the next run removes a committed journal and undoes nothing.
TEST_F(JournalTest, ACommittedJournalThatCouldNotBeDeletedMeansNothingToUndo) {
  makeTable();
  auto j = startPass();
  changeRecords();
  DBCLOSEAREA(rt);
  const std::string done = dir.read("t.dbf");
  fs.refuseRemoves = true;
  EXPECT_TRUE(j->finish());
  EXPECT_FALSE(j->removed());
  ASSERT_TRUE(dir.exists("t.jrn"));
  const std::string journal = dir.read("t.jrn");
  EXPECT_EQ(le::get32(reinterpret_cast<const uint8_t*>(journal.data()) + 12), journal::kCommitted);
  // Still refused: the next run says so and leaves the tables alone.
  JournalRecovery held(rt, "t.jrn", {"t.dbf"});
  EXPECT_EQ(held.inspect(), State::Failed);
  EXPECT_EQ(held.failedFile(), "t.jrn");
  fs.refuseRemoves = false;
  EXPECT_EQ(recover(), State::Nothing);
  EXPECT_FALSE(dir.exists("t.jrn"));
  EXPECT_EQ(dir.read("t.dbf"), done);
  EXPECT_TRUE(errs.reports.empty());
}

// Only the last frame can be torn: bytes after the last whole frame that
// hold no frame of this journal (another journal's, zeros a power cut left)
// end it. A last frame that is not whole while the table holds its batch
// can come from no crash (the frame was synced before the table was
// written): that record is in no state the journal knows.
TEST_F(JournalTest, ATornOrForeignTailEndsTheJournal) {
  makeTable();
  interruptedPass();
  const std::string journal = dir.read("t.jrn");
  const journal_bytes::Journal parsed = journal_bytes::parse(journal);
  ASSERT_TRUE(parsed.rest.empty());
  // A batch of another journal (another nonce) whose span would overwrite
  // record 1, valid but for the nonce.
  std::string span(journal::kBatchPayload + journal::kSpanHead + 8, '\0');
  auto* p = reinterpret_cast<uint8_t*>(span.data());
  le::put32(p + 4, 1);
  le::put32(p + 8, 1);
  le::put16(p + 12, 1);
  le::put16(p + 14, 4);
  std::memcpy(p + 16, "XXXXYYYY", 8);
  const std::string foreign = journal_bytes::frame(journal::kBatch, span, parsed.nonce() + 1);
  const std::string tails[] = {foreign, std::string(3000, '\0'), journal.substr(0, 10)};
  for (const std::string& tail : tails) {
    dir.write("t.dbf", interrupted);
    dir.write("t.jrn", journal + tail);
    EXPECT_EQ(recover(), State::Done);
    EXPECT_EQ(dir.read("t.dbf"), original);
  }

  dir.write("t.dbf", interrupted);
  dir.write("t.jrn", journal.substr(0, journal.size() - 10));
  JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
  EXPECT_EQ(rec.inspect(), State::Changed);
  ASSERT_EQ(rec.changes().size(), 1u);
  EXPECT_EQ(rec.changes()[0].records, 1u);  // record 900's last change
  EXPECT_EQ(dir.read("t.dbf"), interrupted);
}

// Each journal takes a fresh nonce from the runtime's random source, so the
// frames of an earlier journal that a new file happens to hold on disk are
// not taken for its own.
TEST_F(JournalTest, FramesOfAnEarlierJournalNeverPassForANewOnesOwn) {
  makeTable();
  interruptedPass();
  const std::string earlier = dir.read("t.jrn");
  os::FixedEntropy expected{7};
  EXPECT_EQ(journal_bytes::parse(earlier).nonce(), expected.random());
  ASSERT_EQ(recover(), State::Done);
  ASSERT_EQ(dir.read("t.dbf"), original);

  dir.write("t.dbf", interrupted);
  int code = 0;
  ASSERT_TRUE(RollbackJournal::create(rt, "t.jrn", code)) << code;
  const std::string header = dir.read("t.jrn");
  ASSERT_EQ(header.size(), journal::kHeaderSize);
  EXPECT_EQ(journal_bytes::parse(header).nonce(), expected.random());
  // The new header over the earlier journal's frames, as a reused disk
  // block may show them: nothing there is the new journal's to undo.
  dir.write("t.jrn", header + earlier.substr(journal::kHeaderSize));
  recover();
  EXPECT_TRUE(dir.read("t.dbf") == interrupted) << "the earlier journal's frames were undone";
}

// A journal that is not whole and this program's is never trusted and never
// deleted: the tables and the file stay as they are.
TEST_F(JournalTest, ADamagedJournalLeavesEveryFileAsItIs) {
  makeTable();
  interruptedPass();
  const std::string journal = dir.read("t.jrn");
  const journal_bytes::Journal parsed = journal_bytes::parse(journal);
  ASSERT_GE(parsed.frames.size(), 4u);
  auto flipped = [&](size_t at) {
    std::string j = journal;
    j[at] = char(j[at] ^ 0x10);
    return j;
  };
  auto withFrames = [&](const std::function<void(journal_bytes::Journal&)>& change) {
    journal_bytes::Journal j = parsed;
    change(j);
    return journal_bytes::build(j);
  };
  auto named = [&](const std::string& name) {
    return withFrames([&](journal_bytes::Journal& j) {
      j.frames[0].payload = journal_bytes::renamed(j.frames[0].payload, name);
    });
  };
  std::string version1 = journal;
  {
    auto* h = reinterpret_cast<uint8_t*>(version1.data());
    le::put32(h + 8, 1);
    le::put32(h + 12, 0);
    le::put64(h + 24, journal::checksum(h, 24));
  }
  struct Case {
    const char* what;
    std::string bytes;
    Damage damage;
  };
  const Case cases[] = {
      {"a byte flipped in the header's nonce", flipped(17), Damage::NotOurs},
      {"a byte flipped in a batch that others follow", flipped(journal.size() / 2), Damage::Frames},
      {"a header that is not whole", journal.substr(0, 20), Damage::NotOurs},
      {"a text file", "not a journal at all\r\n", Damage::NotOurs},
      {"a journal of the earlier version", version1, Damage::OtherVersion},
      {"a table above the data directory", named("../t.dbf"), Damage::Names},
      {"a table by its absolute path", named(std::filesystem::current_path().string() + "/t.dbf"), Damage::Names},
      {"a table in a subdirectory", named("sub/t.dbf"), Damage::Names},
      {"another file of the directory", named("other.dbf"), Damage::Names},
      // A batch more, whole and checksummed, whose span lies past the last
      // record: undone, it would write past the table's end.
      {"a span past the table's last record",
       withFrames([](journal_bytes::Journal& j) {
         std::string b(journal::kBatchPayload + journal::kSpanHead + 4, '\0');
         auto* p = reinterpret_cast<uint8_t*>(b.data());
         le::put32(p + 4, 1);
         le::put32(p + 8, kRecords + 1);
         le::put16(p + 14, 2);
         std::memcpy(p + 16, "ZZ\x1A\x1A", 4);
         j.frames.push_back({journal::kBatch, b});
       }),
       Damage::Frames},
      {"a span past the record's end",
       withFrames([](journal_bytes::Journal& j) {
         le::put16(reinterpret_cast<uint8_t*>(j.frames[1].payload.data()) + 12, kRecordLength);
       }),
       Damage::Frames},
      {"a frame of an unknown kind", withFrames([](journal_bytes::Journal& j) { j.frames[1].kind = 'X'; }),
       Damage::Frames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("t.jrn", c.bytes);
    JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
    EXPECT_EQ(rec.inspect(), State::Damaged);
    EXPECT_EQ(rec.damage(), c.damage);
    EXPECT_EQ(rec.apply(), State::Damaged);
    EXPECT_EQ(dir.read("t.dbf"), interrupted);
    EXPECT_EQ(dir.read("t.jrn"), c.bytes);
  }

  // Not a regular file: a directory, a link to a journal, a dangling link.
  // Windows makes links only with a privilege the tests do not have (and
  // Wine not at all): there the directory stands for them.
#ifdef _WIN32
  const int kinds = 1;
#else
  const int kinds = 3;
#endif
  std::filesystem::remove("t.jrn");
  dir.write("copy.jrn", journal);
  for (int kind = 0; kind < kinds; ++kind) {
    SCOPED_TRACE(kind);
    if (kind == 0) std::filesystem::create_directory("t.jrn");
    if (kind == 1) std::filesystem::create_symlink("copy.jrn", "t.jrn");
    if (kind == 2) std::filesystem::create_symlink("missing.jrn", "t.jrn");
    JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
    EXPECT_EQ(rec.inspect(), State::Damaged);
    EXPECT_EQ(rec.damage(), Damage::NotAFile);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status("t.jrn")));
    EXPECT_EQ(dir.read("t.dbf"), interrupted);
    // Nor does a new pass take the name.
    expectCreateRefused("t.jrn");
    std::filesystem::remove("t.jrn");
  }
  EXPECT_EQ(dir.read("copy.jrn"), journal);
}

TEST_F(JournalTest, ATableThatChangedSinceIsLeftAloneWithTheJournal) {
  struct Case {
    const char* what;
    void (*change)(std::string& table);  // empty: the file is gone
    Kind kind;
    uint64_t records;
  };
  const Case cases[] = {
      {"grown", [](std::string& t) { t += "x"; }, Kind::Layout, 0},
      {"another record length", [](std::string& t) { t[10] = char(t[10] + 1); }, Kind::Layout, 0},
      {"a record appended", [](std::string& t) { t.insert(t.size() - 1, std::string(kRecordLength, ' ')); },
       Kind::Layout, 0},
      {"gone", [](std::string& t) { t.clear(); }, Kind::Missing, 0},
      // Another program wrote a code into a record the pass had changed.
      {"a changed record edited", [](std::string& t) { t.replace(codeAt(7), 8, "EDITED  "); }, Kind::Records, 1},
      // ... or changed a byte the pass never touched.
      {"another byte of a changed record", [](std::string& t) { t[codeAt(7) + 500] = 'Z'; }, Kind::Records, 1},
      {"a record the pass left alone", [](std::string& t) { t.replace(codeAt(20), 4, "R21 "); }, Kind::Records, 1},
      // A table of the same size with its records in another order.
      {"records in another order",
       [](std::string& t) {
         for (int r = 1; r + 1 <= kRecords; r += 2) {
           std::string a = t.substr(codeAt(r) - 1, kRecordLength);
           t.replace(codeAt(r) - 1, kRecordLength, t.substr(codeAt(r + 1) - 1, kRecordLength));
           t.replace(codeAt(r + 1) - 1, kRecordLength, a);
         }
       },
       Kind::Records, kRecords},
      // Another program finished the renumbering: the records the pass had
      // not reached (here every tenth) hold new codes too.
      {"renumbered by another program",
       [](std::string& t) {
         for (int r = 10; r <= kRecords; r += 10) t.replace(codeAt(r), 8, ("NEW" + std::to_string(r) + "    ").substr(0, 8));
       },
       Kind::Records, kRecords / 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("t.jrn");
    makeTable();
    interruptedPass();
    std::string table = interrupted;
    c.change(table);
    if (table.empty())
      std::filesystem::remove("t.dbf");
    else
      dir.write("t.dbf", table);
    const std::string journal = dir.read("t.jrn");
    JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
    EXPECT_EQ(rec.inspect(), State::Changed);
    EXPECT_EQ(rec.failedFile(), "t.dbf");
    ASSERT_EQ(rec.changes().size(), 1u);
    EXPECT_EQ(rec.changes()[0].name, "t.dbf");
    EXPECT_EQ(rec.changes()[0].kind, c.kind);
    EXPECT_EQ(rec.changes()[0].records, c.records);
    EXPECT_EQ(rec.apply(), State::Changed);
    EXPECT_EQ(dir.read("t.dbf"), table);
    EXPECT_EQ(dir.read("t.jrn"), journal);
  }
}

TEST_F(JournalTest, ATableHeldByAnotherProgramIsLeftAloneUntilItIsFree) {
  makeTable();
  interruptedPass();
  {
    Runtime other;
    int h = other.files.open("t.dbf", FO_READWRITE | FO_SHARED).handle;
    ASSERT_GE(h, 0);
    JournalRecovery rec(rt, "t.jrn", {"t.dbf"});
    EXPECT_EQ(rec.inspect(), State::Held);
    EXPECT_EQ(rec.failedFile(), "t.dbf");
    EXPECT_EQ(dir.read("t.dbf"), interrupted);
    EXPECT_TRUE(dir.exists("t.jrn"));
  }
  EXPECT_EQ(recover(), State::Done);
  EXPECT_EQ(dir.read("t.dbf"), original);
}

TEST_F(JournalTest, AJournalThatCoversNoTableWriteIsDroppedOnceTheTablesAreProvedUnchanged) {
  makeTable();
  // The pass was cut off before its first batch.
  {
    auto j = startPass();
    DBCLOSEAREA(rt);
  }
  ASSERT_TRUE(dir.exists("t.jrn"));
  const std::string journal = dir.read("t.jrn");
  EXPECT_EQ(recover(), State::Nothing);
  EXPECT_FALSE(dir.exists("t.jrn"));
  EXPECT_EQ(dir.read("t.dbf"), original);
  // With a table that changed meanwhile it stays: the change may be a
  // batch whose frame was lost.
  dir.write("t.jrn", journal);
  std::string table = original;
  table.replace(codeAt(5), 3, "NEW");
  dir.write("t.dbf", table);
  EXPECT_EQ(recover(), State::Changed);
  EXPECT_EQ(dir.read("t.jrn"), journal);
  EXPECT_EQ(dir.read("t.dbf"), table);
}

TEST_F(JournalTest, ANewJournalNeverReplacesOneThatIsThere) {
  dir.write("T.JRN", "left by an interrupted run");
  expectCreateRefused("t.jrn");
  EXPECT_EQ(dir.read("T.JRN"), "left by an interrupted run");
  EXPECT_FALSE(dir.exists("t.jrt"));
}

// A run that stopped while creating its journal leaves the temporary file:
// empty, or with a journal's header, it goes; anything else is not ours.
TEST_F(JournalTest, ATemporaryJournalLeftBehindIsReplacedOnlyWhenItIsOurs) {
  uint8_t head[journal::kHeaderSize];
  journal::putHeader(head, journal::kOpen, 42);
  const std::string ours(reinterpret_cast<const char*>(head), sizeof head);
  for (const std::string& left : {std::string(), ours}) {
    dir.write("t.jrt", left);
    int code = 0;
    auto j = RollbackJournal::create(rt, "t.jrn", code);
    ASSERT_TRUE(j) << code;
    EXPECT_FALSE(dir.exists("t.jrt"));
    EXPECT_TRUE(j->finish());
    EXPECT_FALSE(dir.exists("t.jrn"));
  }
  dir.write("t.jrt", "another program's notes");
  expectCreateRefused("t.jrt");
  EXPECT_EQ(dir.read("t.jrt"), "another program's notes");
  EXPECT_FALSE(dir.exists("t.jrn"));
}

}  // namespace
