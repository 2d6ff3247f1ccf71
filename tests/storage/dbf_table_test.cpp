// Table files: the bytes of a new table, movement in physical order with and
// without the deleted filter, header counts, appends and sharing refusals
// (another process holding a table: dbf_held_posix_test.cpp).
#include <filesystem>

#include "core/settings.h"
#include "storage/dbf_format.h"
#include "tests/storage/storage_testing.h"

namespace {

class TableTest : public StorageTest {
 protected:
  // NAME C(10), five records "R1".."R5".
  void fiveRecords() {
    create("t", {fld("NAME", 'C', 10)});
    fill("t", {{"R1"}, {"R2"}, {"R3"}, {"R4"}, {"R5"}});
  }
  void deleteRecords(std::initializer_list<int> recs) {
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    for (int r : recs) {
      DBGOTO(rt, Value(r));
      ASSERT_TRUE(cur()->deleteRecord());
    }
    DBCLOSEAREA(rt);
  }
  std::string name() { return TRIM(fieldGet(rt, "FIELD", "NAME").str()); }
};

TEST_F(TableTest, NewOneFieldTableIsExactlySixtySevenBytes) {
  create("t", {fld("NAME", 'C', 10)});
  std::string b = dir.read("t.dbf");
  ASSERT_EQ(b.size(), 67u);
  EXPECT_EQ(uint8_t(b[0]), 0x03);
  EXPECT_EQ(uint8_t(b[1]), 124);  // the fixture's clock: 2024-01-31
  EXPECT_EQ(uint8_t(b[2]), 1);
  EXPECT_EQ(uint8_t(b[3]), 31);
  EXPECT_EQ(std::string(b.data() + 4, 4), std::string("\0\0\0\0", 4));  // count 0
  EXPECT_EQ(le::get16(reinterpret_cast<const uint8_t*>(b.data()) + 8), 66);
  EXPECT_EQ(le::get16(reinterpret_cast<const uint8_t*>(b.data()) + 10), 11);
  EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
  EXPECT_EQ(b.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(b[43], 'C');
  EXPECT_EQ(uint8_t(b[48]), 10);
  EXPECT_EQ(uint8_t(b[49]), 0);
  EXPECT_EQ(uint8_t(b[64]), 0x0D);
  EXPECT_EQ(uint8_t(b[65]), 0x00);
  EXPECT_EQ(uint8_t(b[66]), 0x1A);
}

TEST_F(TableTest, LongCharacterFieldKeepsHighLengthByteInDecimals) {
  create("t", {fld("MEMOISH", 'C', 300)});
  std::string b = dir.read("t.dbf");
  EXPECT_EQ(uint8_t(b[48]), 300 % 256);
  EXPECT_EQ(uint8_t(b[49]), 1);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(cur()->field(1).length, 300u);
}

TEST_F(TableTest, EmptyTableStaysOnPhantomRecord) {
  create("t", {fld("NAME", 'C', 10)});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  auto check = [&](const char* step) {
    EXPECT_EQ(RECNO(rt), 1) << step;
    EXPECT_TRUE(DBBOF(rt)) << step;
    EXPECT_TRUE(DBEOF(rt)) << step;
  };
  check("open");
  DBGOTOP(rt);
  check("goTop");
  DBGOBOTTOM(rt);
  check("goBottom");
  DBSKIP(rt, 1);
  EXPECT_EQ(RECNO(rt), 1);
  EXPECT_TRUE(DBEOF(rt));
  DBSKIP(rt, -1);
  EXPECT_EQ(RECNO(rt), 1);
  EXPECT_TRUE(DBBOF(rt));
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(TableTest, AllDeletedWithFilterBehavesLikeEmptyButGoToReachesThem) {
  fiveRecords();
  deleteRecords({1, 2, 3, 4, 5});
  rt.settings.set(SET_DELETED, Value(true));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_TRUE(DBEOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  DBGOTOP(rt);
  EXPECT_TRUE(DBEOF(rt) && DBBOF(rt));
  DBGOBOTTOM(rt);
  EXPECT_TRUE(DBEOF(rt) && DBBOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  DBSKIP(rt, -1);
  EXPECT_TRUE(DBBOF(rt));
  DBGOTO(rt, Value(3));
  EXPECT_EQ(RECNO(rt), 3);
  EXPECT_FALSE(DBEOF(rt));
  EXPECT_TRUE(DELETED(rt));
  EXPECT_EQ(name(), "R3");
}

// Walks forward with skip 1 and backward with skip -1, collecting names.
struct WalkCase {
  bool filter;
  std::vector<int> deleted;
  std::string forward;   // names met from the top
  std::string backward;  // names met from the bottom
};

// The case's name in test listings, the same in every run.
void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << (c.filter ? "deleted hidden" : "deleted shown") << ", deleted:";
  if (c.deleted.empty()) *os << " none";
  for (int r : c.deleted) *os << ' ' << r;
}

class WalkTest : public TableTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, SkipsOffBothEnds) {
  const WalkCase& c = GetParam();
  fiveRecords();
  if (!c.deleted.empty()) {
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    for (int r : c.deleted) {
      DBGOTO(rt, Value(r));
      cur()->deleteRecord();
    }
    DBCLOSEAREA(rt);
  }
  rt.settings.set(SET_DELETED, Value(c.filter));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  std::string fw, bw;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) fw += name();
  EXPECT_EQ(fw, c.forward);
  EXPECT_FALSE(DBBOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  for (DBGOBOTTOM(rt); !DBBOF(rt); DBSKIP(rt, -1)) bw += name();
  EXPECT_EQ(bw, c.backward);
  // Skip -1 from the first visible record stays on it with BOF true.
  EXPECT_FALSE(DBEOF(rt));
  EXPECT_EQ(name(), c.forward.substr(0, 2));
  // Skip 1 from the last visible record: the phantom record, EOF but not BOF.
  DBGOBOTTOM(rt);
  DBSKIP(rt, 1);
  EXPECT_TRUE(DBEOF(rt));
  EXPECT_FALSE(DBBOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  // Back from the phantom record to the last visible one.
  DBSKIP(rt, -1);
  EXPECT_EQ(name(), c.backward.substr(0, 2));
  EXPECT_TRUE(errs.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, WalkTest,
                         ::testing::Values(WalkCase{false, {}, "R1R2R3R4R5", "R5R4R3R2R1"},
                                           WalkCase{true, {}, "R1R2R3R4R5", "R5R4R3R2R1"},
                                           WalkCase{false, {1, 5}, "R1R2R3R4R5", "R5R4R3R2R1"},
                                           WalkCase{true, {1, 3, 5}, "R2R4", "R4R2"}));

TEST_F(TableTest, MultiStepSkipStopsAtTheEnds) {
  fiveRecords();
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  DBSKIP(rt, 3);
  EXPECT_EQ(RECNO(rt), 4);
  DBSKIP(rt, 10);
  EXPECT_TRUE(DBEOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  DBSKIP(rt, -10);
  EXPECT_TRUE(DBBOF(rt));
  EXPECT_EQ(RECNO(rt), 1);
}

TEST_F(TableTest, StaleHeaderCountShowsAllRecordsAndIsCorrectedByNextHeaderWrite) {
  fiveRecords();
  std::string b = dir.read("t.dbf");
  b[4] = 2;  // the header claims two records
  dir.write("t.dbf", b);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(RECCOUNT(rt), 5);
  DBGOBOTTOM(rt);
  EXPECT_EQ(name(), "R5");
  // Changing a record does not rewrite the header ...
  fieldPut(rt, "FIELD", "NAME", Value("X5"));
  DBGOTOP(rt);
  EXPECT_EQ(uint8_t(dir.read("t.dbf")[4]), 2);
  // ... an append does, when the table is flushed or closed.
  ASSERT_TRUE(cur()->append(false));
  DBCLOSEAREA(rt);
  b = dir.read("t.dbf");
  EXPECT_EQ(uint8_t(b[4]), 6);
  EXPECT_EQ(b.size(), 66u + 6 * 11 + 1);
  EXPECT_EQ(uint8_t(b.back()), 0x1A);
}

TEST_F(TableTest, PartialTrailingRecordIsIgnoredAndCutAtTheNextHeaderWrite) {
  fiveRecords();
  std::string b = dir.read("t.dbf");
  b.pop_back();            // no end-of-file byte
  b += "  half";           // and half a record
  dir.write("t.dbf", b);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(RECCOUNT(rt), 5);
  ASSERT_TRUE(cur()->append(false));
  fieldPut(rt, "FIELD", "NAME", Value("R6"));
  DBCLOSEAREA(rt);
  b = dir.read("t.dbf");
  EXPECT_EQ(b.size(), 66u + 6 * 11 + 1);
  EXPECT_EQ(b.substr(66 + 5 * 11, 11), " R6        ");
}

TEST_F(TableTest, DeletionMarkDCountsAsDeleted) {
  fiveRecords();
  std::string b = dir.read("t.dbf");
  b[66] = 'D';       // record 1: enciphered and deleted
  b[66 + 11] = 'E';  // record 2: enciphered, not deleted
  dir.write("t.dbf", b);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(RECNO(rt), 1);
  EXPECT_TRUE(DELETED(rt));
  DBSKIP(rt, 1);
  EXPECT_FALSE(DELETED(rt));
  DBCLOSEAREA(rt);
  rt.settings.set(SET_DELETED, Value(true));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(RECNO(rt), 2);
  // Recalling an enciphered record keeps its enciphered form.
  DBGOTO(rt, Value(1));
  ASSERT_TRUE(cur()->recall());
  DBCLOSEAREA(rt);
  EXPECT_EQ(dir.read("t.dbf")[66], 'E');
}

TEST_F(TableTest, ChangesAreReadBackAtOnceAndReachTheFileByCommit) {
  fiveRecords();
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  // Read everything first, so the block holds the old bytes.
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) name();
  DBGOTO(rt, Value(2));
  fieldPut(rt, "FIELD", "NAME", Value("CHANGED"));
  DBSKIP(rt, 1);
  // Reading it again sees the new bytes, not the block's old copy.
  DBGOTOP(rt);
  DBSKIP(rt, 1);
  EXPECT_EQ(name(), "CHANGED");
  DBCOMMITALL(rt);
  EXPECT_EQ(dir.read("t.dbf").substr(66 + 11, 11), " CHANGED   ");
  DBSKIP(rt, -1);
  ASSERT_TRUE(cur()->deleteRecord());
  ASSERT_TRUE(cur()->flush());
  EXPECT_EQ(dir.read("t.dbf")[66], '*');
}

TEST_F(TableTest, DropAndExistsAddTheExtension) {
  create("t", {fld("NAME", 'C', 10)});
  DbfArea d(rt);
  bool there = false;
  ASSERT_TRUE(d.exists("t", there));
  EXPECT_TRUE(there);
  ASSERT_TRUE(d.exists("t/", there));
  EXPECT_FALSE(there);
  EXPECT_FALSE(d.drop(""));
  EXPECT_TRUE(d.drop("t"));
  EXPECT_FALSE(dir.exists("t.dbf"));
  ASSERT_TRUE(d.exists("t", there));
  EXPECT_FALSE(there);
}

// Only the file name can carry the extension: a dot in a directory's name
// leaves the table name without one.
TEST_F(TableTest, ExistsAddsTheExtensionBehindADottedDirectory) {
  ASSERT_EQ(rt.files.makeDirectory("v1.2"), 0);
  create("v1.2/as", {fld("NAME", 'C', 10)});
  ASSERT_TRUE(dir.exists("v1.2/as.dbf"));
  DbfArea d(rt);
  bool there = false;
  ASSERT_TRUE(d.exists("v1.2/as", there));
  EXPECT_TRUE(there);
  ASSERT_TRUE(d.exists("v1.2\\as", there));
  EXPECT_TRUE(there);
  ASSERT_TRUE(d.exists("v1.2/as.dbf", there));
  EXPECT_TRUE(there);
  ASSERT_TRUE(d.exists("v1.2/dow", there));
  EXPECT_FALSE(there);
}

TEST_F(TableTest, ReadOnlyTableRefusesChanges) {
  fiveRecords();
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t", "", Value(), Value(true)));
  errs.script = {ErrorAction::Default, ErrorAction::Default};  // no choice is offered but Quit
  fieldPut(rt, "FIELD", "NAME", Value("X"));
  EXPECT_FALSE(cur()->append(false));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/39/1025", "DBFNTX/39/1025"}));
  EXPECT_FALSE(errs.reports[0].canRetry || errs.reports[0].canDefault);
  DBCLOSEAREA(rt);
  EXPECT_EQ(dir.read("t.dbf").substr(66, 11), " R1        ");
}

TEST_F(TableTest, MissingFileReportsNotFound) {
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "nothere"));
  ASSERT_EQ(errs.reports.size(), 1u);
  EXPECT_EQ(errs.reports[0].gencode, 21);
  EXPECT_EQ(errs.reports[0].oscode, 2);
  EXPECT_EQ(errs.reports[0].filename, "nothere.dbf");
}

TEST_F(TableTest, OpenLooksAlongTheSearchPath) {
  ASSERT_TRUE(std::filesystem::create_directory("data"));
  create("data/t", {fld("NAME", 'C', 10)});
  rt.settings.set(SET_PATH, Value("other;data"));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(ALIAS(rt), "T");
}

}  // namespace
