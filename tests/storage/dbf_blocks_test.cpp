// A table opened for sole use keeps its records in blocks and writes changed
// blocks back: these tests show the blocks never answer with stale bytes,
// every way of leaving the table writes the changes, equal bytes write
// nothing, and a pass larger than the memory budget goes out batch by batch.
#include <map>

#include "tests/storage/storage_testing.h"
#include "tests/storage/watched_file_system.h"

namespace {

class BlocksTest : public ::testing::Test {
 protected:
  BlocksTest() : errs(recordErrors(rt)) { installStorage(rt); }

  // A table of `n` records with one field CODE C(width), "R1" ... "Rn".
  void makeTable(int n, uint32_t width = 20) {
    {
      DbfArea t(rt);
      ASSERT_TRUE(t.addField(fld("CODE", 'C', width)));
      OpenInfo info;
      info.file = "t.dbf";
      ASSERT_TRUE(t.create(info));
      for (int i = 1; i <= n; ++i) {
        ASSERT_TRUE(t.append(false));
        ASSERT_TRUE(t.putValue(1, Value(code(i))));
      }
      ASSERT_TRUE(t.close());
    }
    fs.writes = fs.commits = 0;
  }
  static std::string code(int i) { return "R" + std::to_string(i); }
  void open() { ASSERT_TRUE(DBUSEAREA(rt, false, "", "t.dbf")); }
  DbfArea& table() { return *static_cast<DbfArea*>(workAreas(rt).cur()); }
  std::string codeAt(long rec) {
    DBGOTO(rt, Value(int(rec)));
    return TRIM(fieldGet(rt, "", "CODE").str());
  }
  void put(long rec, const std::string& value) {
    DBGOTO(rt, Value(int(rec)));
    fieldPut(rt, "FIELD", "CODE", Value(value));
  }
  // The CODE field of record `rec` as the file holds it now.
  std::string onDisk(long rec, uint32_t width = 20) {
    std::string b = dir.read("t.dbf");
    const size_t header = 32 + 32 + 2, length = 1 + width;
    return TRIM(b.substr(header + size_t(rec - 1) * length + 1, width));
  }

  TempDir dir;
  WatchedFileSystem fs{".dbf"};
  Runtime rt{nullptr, fs};
  RecordingErrors& errs;
};

TEST_F(BlocksTest, RandomReadsSeeTheirOwnWritesAndAppends) {
  makeTable(2000);
  open();
  const long order[] = {1500, 7, 1999, 8, 1500, 600, 1, 2000};
  for (long r : order) EXPECT_EQ(codeAt(r), code(int(r)));
  put(8, "CHANGED8");
  put(1999, "CHANGED1999");
  EXPECT_EQ(codeAt(8), "CHANGED8");
  EXPECT_EQ(codeAt(1999), "CHANGED1999");
  EXPECT_EQ(codeAt(7), "R7");

  // An appended record lands in a block that was read before it existed.
  ASSERT_TRUE(DBAPPEND(rt));
  fieldPut(rt, "", "CODE", Value("NEW2001"));
  EXPECT_EQ(codeAt(1990), "R1990");
  EXPECT_EQ(codeAt(2001), "NEW2001");
  EXPECT_EQ(codeAt(2000), "R2000");

  // And all of it is in the file for the next opener.
  DBCLOSEAREA(rt);
  open();
  EXPECT_EQ(codeAt(8), "CHANGED8");
  EXPECT_EQ(codeAt(1999), "CHANGED1999");
  EXPECT_EQ(codeAt(2001), "NEW2001");
  EXPECT_EQ(RECCOUNT(rt), 2001);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(BlocksTest, ScanAfterRandomReadsVisitsEveryRecordInOrder) {
  makeTable(2000);
  open();
  codeAt(1234);
  codeAt(5);
  DBGOTOP(rt);
  long n = 0;
  while (!DBEOF(rt)) {
    ++n;
    ASSERT_EQ(TRIM(fieldGet(rt, "", "CODE").str()), code(int(n)));
    DBSKIP(rt, 1);
  }
  EXPECT_EQ(n, 2000);
  DBGOBOTTOM(rt);
  for (long back = 2000; back >= 1990; --back) {
    ASSERT_EQ(TRIM(fieldGet(rt, "", "CODE").str()), code(int(back)));
    DBSKIP(rt, -1);
  }
}

// Whatever ends the table's use, a change made and left behind is in the
// file afterwards.
TEST_F(BlocksTest, EveryWayOfLeavingTheTableWritesItsChanges) {
  struct Case {
    const char* what;
    void (*leave)(Runtime&);
  };
  const Case cases[] = {
      {"commit", [](Runtime& rt) { DBCOMMITALL(rt); }},
      {"close of the area", [](Runtime& rt) { DBCLOSEAREA(rt); }},
      {"close of every area", [](Runtime& rt) { DBCLOSEALL(rt); }},
      // The build reads the file itself: it must find the change there.
      {"index build", [](Runtime& rt) { DBCREATEINDEX(rt, "x", "CODE"); }},
      {"an append (its header write)", [](Runtime& rt) {
         DBAPPEND(rt);
         DBCOMMITALL(rt);
       }},
      // The program's end closes every area through the work-area service.
      {"program end", [](Runtime& rt) { rt.areas->closeAll(rt); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DBCLOSEALL(rt);
    makeTable(2000);
    open();
    put(1500, "CHANGED");
    DBSKIP(rt, 1);
    EXPECT_EQ(onDisk(1500), "R1500");
    c.leave(rt);
    EXPECT_EQ(onDisk(1500), "CHANGED");
  }
  // The index built over the changed table holds the new code.
  DBCLOSEALL(rt);
  makeTable(2000);
  open();
  put(1500, "CHANGED");
  DBCREATEINDEX(rt, "x", "CODE");
  EXPECT_TRUE(DBSEEK(rt, Value("CHANGED")));
  EXPECT_EQ(RECNO(rt), 1500);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(BlocksTest, StoringTheBytesAlreadyThereWritesNothing) {
  makeTable(2000);
  open();
  // As the report clears marks that are already blank.
  DBEVAL(rt, [&] { fieldPut(rt, "FIELD", "CODE", fieldGet(rt, "FIELD", "CODE")); });
  DBCLOSEAREA(rt);
  EXPECT_EQ(fs.writes, 0);
  EXPECT_EQ(fs.commits, 0);
  // One changed record: one write of its block, one commit at close.
  open();
  put(77, "CHANGED");
  put(1900, "R1900");
  DBCLOSEAREA(rt);
  EXPECT_EQ(fs.writes, 1);
  EXPECT_EQ(fs.commits, 1);
  EXPECT_EQ(onDisk(77), "CHANGED");
}

// Records of 1001 bytes, 261 to a block: 2000 records are 8 blocks. With
// room for 3 blocks and batches of 2, a pass that changes every record
// writes as it goes and never holds more than the budget.
TEST_F(BlocksTest, APassLargerThanTheBudgetGoesOutBatchByBatch) {
  const uint32_t width = 1000;
  makeTable(2000, width);
  open();
  RecordBlocks& blocks = table().blocks();
  const size_t block = size_t(blocks.recordsPerBlock()) * (width + 1);
  ASSERT_EQ(blocks.recordsPerBlock(), 261u);
  blocks.setLimits(3 * block, 2 * block);
  size_t most = 0;
  int writesDuringPass = 0;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) {
    fieldPut(rt, "FIELD", "CODE", Value("P" + std::to_string(RECNO(rt))));
    most = std::max(most, blocks.heldBlocks());
    writesDuringPass = fs.writes;
  }
  EXPECT_LE(most, 3u);
  EXPECT_GE(writesDuringPass, 4);  // batches went out before the end
  // Random changes and reads across evictions.
  std::map<long, std::string> expected;
  for (long r = 1; r <= 2000; ++r) expected[r] = "P" + std::to_string(r);
  for (int i = 0; i < 400; ++i) {
    long r = 1 + (i * 7919L) % 2000;
    if (i % 3 == 0) {
      expected[r] = "Q" + std::to_string(i);
      put(r, expected[r]);
    } else {
      ASSERT_EQ(codeAt(r), expected[r]) << r;
    }
  }
  DBCLOSEAREA(rt);
  for (long r = 1; r <= 2000; r += 13) EXPECT_EQ(onDisk(r, width), expected[r]) << r;
  open();
  for (long r = 2000; r >= 1; r -= 11) EXPECT_EQ(codeAt(r), expected[r]) << r;
  EXPECT_TRUE(errs.reports.empty());
}

// Kept deletion marks answer the deleted filter without reading the record
// (a lookup table reached by seeks): they must follow every delete and
// recall, also after the record's block was evicted, and leave records they
// never saw (an appended one) to the record itself.
TEST_F(BlocksTest, KeptDeletionMarksFollowDeletesAndRecalls) {
  const uint32_t width = 1000;
  makeTable(600, width);  // 261 records to a block: three blocks
  open();
  RecordBlocks& blocks = table().blocks();
  const size_t block = size_t(blocks.recordsPerBlock()) * (width + 1);
  blocks.setLimits(2 * block, block);
  ASSERT_TRUE(table().keepDeletionMarks());
  rt.settings.set(SET_DELETED, Value(true));
  auto visibleAfter = [&](long rec) {
    DBGOTO(rt, Value(int(rec)));
    DBSKIP(rt, 1);
    return DBEOF(rt) ? 0L : long(RECNO(rt));
  };
  for (long r = 1; r <= 600; ++r) ASSERT_EQ(codeAt(r), code(int(r)));  // every mark seen live

  DBGOTO(rt, Value(300));
  DBDELETE(rt);
  codeAt(590);  // the change goes into its block; the first block is evicted
  codeAt(1);
  EXPECT_EQ(visibleAfter(299), 301);
  DBGOTO(rt, Value(300));
  EXPECT_TRUE(DELETED(rt));

  DBRECALL(rt);
  codeAt(590);
  EXPECT_EQ(visibleAfter(299), 300);

  ASSERT_TRUE(DBAPPEND(rt));
  DBDELETE(rt);
  EXPECT_EQ(visibleAfter(600), 0);
  DBGOTO(rt, Value(601));
  EXPECT_TRUE(DELETED(rt));
  EXPECT_TRUE(errs.reports.empty());
}

// A table of 2 MiB or more keeps its blocks in a region of large pages;
// blocks past the region (the table grew) take memory of their own. Each
// block must keep its own records either way.
TEST_F(BlocksTest, BlocksInTheLargePageRegionAndBeyondItKeepTheirRecords) {
  const uint32_t width = 1000;
  makeTable(3000, width);  // 3 MB, twelve blocks of 261 records
  open();
  std::map<long, std::string> expected;
  for (long r = 1; r <= 3000; ++r) expected[r] = code(int(r));
  for (long i = 0; i < 600; ++i) {
    long r = 1 + (i * 7919L) % 3000;
    if (i % 4 == 0) {
      expected[r] = "C" + std::to_string(i);
      put(r, expected[r]);
    }
  }
  for (long r = 3001; r <= 3400; ++r) {  // into a thirteenth and fourteenth block
    ASSERT_TRUE(DBAPPEND(rt));
    expected[r] = "A" + std::to_string(r);
    fieldPut(rt, "", "CODE", Value(expected[r]));
  }
  for (long r = 3400; r >= 1; r -= 3) ASSERT_EQ(codeAt(r), expected[r]) << r;
  DBCLOSEAREA(rt);
  open();
  for (long r = 1; r <= 3400; r += 5) ASSERT_EQ(codeAt(r), expected[r]) << r;
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(BlocksTest, AFailedWriteBackIsReportedAsAWriteError) {
  makeTable(2000);
  open();
  put(5, "CHANGED");
  fs.failWritesAfter = 0;
  // Nobody answers the report but with Quit: the program ends.
  EXPECT_THROW(DBCLOSEAREA(rt), ProgramEnd);
  std::vector<std::string> seen;
  for (const auto& r : errs.reports) seen.push_back(std::to_string(r.gencode) + "/" + std::to_string(r.subcode));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "24/1011");
  EXPECT_EQ(errs.reports[0].oscode, os::OS_NO_SPACE);
  EXPECT_EQ(onDisk(5), "R5");
}

}  // namespace
