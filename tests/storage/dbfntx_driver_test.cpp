// The DBFNTX driver on top of the index engine: creating and reopening
// orders, movement in index order, seek, and orders kept current on change.
#include "core/settings.h"
#include "storage/dbfntx_area.h"
#include "tests/storage/storage_testing.h"

namespace {

// Fixture for orders over one small table of five records. Keys repeat within MAG, INDEKS and
// NEW_INDEKS, and no order used here matches the physical one, so a walk that ignored the index
// would give a different list of record numbers.
class NtxDriverTest : public StorageTest {
 protected:
  void SetUp() override {
    // With this setting on, deleted records are passed over by movement and seeks; the
    // deleted-match test depends on it.
    rt.settings.set(SET_DELETED, Value(true));
    // The widths decide the key lengths: NEW_INDEKS plus a four-character record number gives 10 +
    // 4 = 14.
    create("mapkod", {fld("MAG", 'C', 2), fld("INDEKS", 'C', 6), fld("NEW_INDEKS", 'C', 10), fld("SWW", 'C', 1)});
    fill("mapkod", {{"01", "A3", "N2"},
                    {"01", "A1", "N1"},
                    {"02", "A1", "N2"},
                    {"01", "A2", "N3"},
                    {"02", "B9", "N1"}});
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  }
  // Record numbers in the current order, top to bottom.
  std::vector<long> walk() {
    std::vector<long> out;
    for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) out.push_back(RECNO(rt));
    return out;
  }
  // Ends on BOF, not on a record number: skipping back from the top leaves the area on the first
  // record with BOF set, so that record is listed just once.
  std::vector<long> walkBack() {
    std::vector<long> out;
    for (DBGOBOTTOM(rt); !DBBOF(rt); DBSKIP(rt, -1)) out.push_back(RECNO(rt));
    return out;
  }
  // Null when the current area is not a DbfNtxArea. Callers dereference it unchecked, so a table
  // must be open under this driver first.
  DbfNtxArea* ntx() { return dynamic_cast<DbfNtxArea*>(cur()); }
};

TEST_F(NtxDriverTest, CreatedOrderWalksByKeyThenRecordNumber) {
  // The key block is passed alongside its text here; the other orders on real fields give the text
  // alone. Appending the record number breaks ties: N1 is in records 2 and 5, N2 in 1 and 3.
  DBCREATEINDEX(rt, "mapkod_", "new_indeks+STR(RECNO(),4)",
                [this] { return Value(fieldGet(rt, "", "NEW_INDEKS").str() + STR(Value(RECNO(rt)), 4)); });
  ASSERT_TRUE(errs.reports.empty());
  ASSERT_TRUE(ntx()->controllingIndex());
  EXPECT_EQ(ntx()->controllingIndex()->keyDesc().length, 14);
  EXPECT_EQ(ntx()->controllingIndex()->maxKeys(), 40);
  EXPECT_EQ(RECNO(rt), 2);  // the top of the new order
  EXPECT_EQ(walk(), (std::vector<long>{2, 5, 1, 3, 4}));
  EXPECT_EQ(walkBack(), (std::vector<long>{4, 3, 1, 5, 2}));
  EXPECT_TRUE(dir.exists("mapkod_.ntx"));
  // Skipping off both ends in index order.
  DBGOTOP(rt);
  DBSKIP(rt, -1);
  EXPECT_TRUE(DBBOF(rt));
  EXPECT_EQ(RECNO(rt), 2);
  DBGOBOTTOM(rt);
  DBSKIP(rt, 1);
  EXPECT_TRUE(DBEOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  // Stepping back from EOF lands on the last record of the order, 4, not on the physically last
  // one, 5.
  DBSKIP(rt, -1);
  EXPECT_EQ(RECNO(rt), 4);
}

TEST_F(NtxDriverTest, ReopenedOrderSeeksPartialKeys) {
  // The keys sort as 01A1 (2), 01A2 (4), 01A3 (1), 02A1 (3), 02B9 (5).
  DBCREATEINDEX(rt, "mapkod", "mag+indeks+STR(RECNO(),4)");
  ORDLISTCLEAR(rt);
  EXPECT_EQ(walk(), (std::vector<long>{1, 2, 3, 4, 5}));  // physical order again
  ORDLISTADD(rt, Value("mapkod"));
  ASSERT_TRUE(errs.reports.empty());
  EXPECT_EQ(RECNO(rt), 2);
  EXPECT_EQ(walk(), (std::vector<long>{2, 4, 1, 3, 5}));

  // A partial key finds the first match, so "02" stops on record 3, not 5. Trailing blanks in
  // "01A2  " still match because INDEKS is padded to six characters. A miss goes to EOF, record 6
  // in a table of five.
  struct Case {
    const char* key;
    bool found;
    long recno;
  } cases[] = {{"01A2", true, 4}, {"02", true, 3}, {"02B9", true, 5}, {"01A2  ", true, 4},
               {"01A4", false, 6}, {"03", false, 6}, {"", true, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(DBSEEK(rt, Value(c.key)), c.found) << c.key;
    EXPECT_EQ(FOUND(rt), c.found) << c.key;
    EXPECT_EQ(RECNO(rt), c.recno) << c.key;
    EXPECT_EQ(DBEOF(rt), !c.found) << c.key;
    EXPECT_FALSE(DBBOF(rt)) << c.key;
  }
  // A soft seek stops on the next key instead.
  EXPECT_FALSE(DBSEEK(rt, Value("01A4"), Value(true)));
  EXPECT_EQ(RECNO(rt), 3);
  EXPECT_FALSE(DBEOF(rt));
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(NtxDriverTest, SeekPassesOverDeletedMatches) {
  DBCREATEINDEX(rt, "mapkod", "mag+indeks+STR(RECNO(),4)");
  // Both records whose key starts with "02" are deleted, so the seek has matches in the index but
  // none it may stop on.
  DBGOTO(rt, Value(3));
  cur()->deleteRecord();
  DBGOTO(rt, Value(5));
  cur()->deleteRecord();
  EXPECT_FALSE(DBSEEK(rt, Value("02")));
  EXPECT_TRUE(DBEOF(rt));
  EXPECT_EQ(RECNO(rt), 6);
  EXPECT_EQ(walk(), (std::vector<long>{2, 4, 1}));
  // One visible match left: found.
  DBGOTO(rt, Value(5));
  cur()->recall();
  EXPECT_TRUE(DBSEEK(rt, Value("02")));
  EXPECT_EQ(RECNO(rt), 5);
}

TEST_F(NtxDriverTest, ChangesAndAppendsKeepTheOrderCurrent) {
  DBCREATEINDEX(rt, "mapkod", "mag+indeks+STR(RECNO(),4)");
  DBGOTO(rt, Value(1));
  fieldPut(rt, "FIELD", "MAG", Value("00"));  // 01A3 -> 00A3: moves to the top
  DBGOTO(rt, Value(2));
  fieldPut(rt, "FIELD", "SWW", Value("*"));  // not part of the key
  // The new record 6 gets its key from two separate field changes. It ends as 01A15, which sorts
  // after 01A1 and before 01A2, between records 2 and 4.
  ASSERT_TRUE(cur()->append(false));
  fieldPut(rt, "FIELD", "MAG", Value("01"));
  fieldPut(rt, "FIELD", "INDEKS", Value("A15"));
  EXPECT_EQ(walk(), (std::vector<long>{1, 2, 6, 4, 3, 5}));
  DBCLOSEAREA(rt);
  // The file holds the same order.
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  ORDLISTADD(rt, Value("mapkod.ntx"));
  EXPECT_EQ(walk(), (std::vector<long>{1, 2, 6, 4, 3, 5}));
  EXPECT_TRUE(DBSEEK(rt, Value("01A15")));
  EXPECT_EQ(RECNO(rt), 6);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(NtxDriverTest, AKeyMissingFromTheIndexIsNotedInErrorLogAndTheChangeGoesOn) {
  DBCREATEINDEX(rt, "mapkod", "mag+indeks");
  ORDLISTCLEAR(rt);
  DBGOTO(rt, Value(4));
  // The index file still holds 01A2 for record 4 while the record now says 07A2, so the next
  // change looks for an old key that is not there.
  fieldPut(rt, "FIELD", "MAG", Value("07"));  // the index does not see this change
  ORDLISTADD(rt, Value("mapkod"));
  DBGOTO(rt, Value(4));
  fieldPut(rt, "FIELD", "MAG", Value("08"));
  // Skipping by zero stays on the record but makes the pending change reach the index, so the log
  // can be read next.
  DBSKIP(rt, 0);
  EXPECT_EQ(dir.read("error.log"), "2024-01-31 14:30:05  ntxGoCold: Cannot find current key. 4\r\n");
  EXPECT_TRUE(DBSEEK(rt, Value("08A2")));
  EXPECT_EQ(RECNO(rt), 4);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(NtxDriverTest, EmptyTableGetsAHeaderAndOneEmptyPage) {
  create("empty", {fld("NAME", 'C', 8)});
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "empty"));
  DBCREATEINDEX(rt, "empty", "NAME");
  // Two blocks of 1024 bytes: the header and the empty root page.
  EXPECT_EQ(dir.read("empty.ntx").size(), 2048u);
  EXPECT_TRUE(DBEOF(rt) && DBBOF(rt));
  EXPECT_EQ(RECNO(rt), 1);
  EXPECT_FALSE(DBSEEK(rt, Value("x")));
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(NtxDriverTest, UnusableKeyValuesAreRefused) {
  // One scripted answer for each of the two reports expected below.
  errs.script = {ErrorAction::Default, ErrorAction::Default};
  // Record 3 is neither the first nor the last, so a failed build that left the area elsewhere
  // would show.
  DBGOTO(rt, Value(3));
  DBCREATEINDEX(rt, "bad1", "nothing", [] { return Value(""); });
  DBCREATEINDEX(rt, "bad2", "nothing", [] { return Value(); });
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/34/1026", "DBFNTX/33/1026"}));
  EXPECT_EQ(RECNO(rt), 3);  // back on the record it stood on
  EXPECT_FALSE(ntx()->controllingIndex());
}

TEST_F(NtxDriverTest, IndexWhoseKeyTextDoesNotParseIsCorruption) {
  DBCREATEINDEX(rt, "mapkod", "mag+indeks");
  ORDLISTCLEAR(rt);
  std::string b = dir.read("mapkod.ntx");
  // The key text starts at byte 22 of the header. The replacement is ten characters and the
  // terminating zero, the same length as "mag+indeks" with its own, so nothing after it moves.
  b.replace(22, 11, "mag+)ndeks\0", 11);
  dir.write("mapkod.ntx", b);
  errs.script = {ErrorAction::Default};
  ORDLISTADD(rt, Value("mapkod"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/32/1012"}));
  EXPECT_FALSE(ntx()->controllingIndex());
  EXPECT_EQ(walk(), (std::vector<long>{1, 2, 3, 4, 5}));
}

TEST_F(NtxDriverTest, AfterClearingSeekReportsNotIndexedAndFocusByName) {
  DBCREATEINDEX(rt, "mapkod", "mag+indeks");
  std::string old;
  ASSERT_TRUE(cur()->orderListFocus(Value(), old));
  EXPECT_EQ(old, "MAPKOD");
  // An unknown name is accepted and leaves no order in control, but the index stays in the list:
  // the next call selects it again without reopening the file and reports an empty previous name.
  ASSERT_TRUE(cur()->orderListFocus(Value("nosuch"), old));
  EXPECT_FALSE(ntx()->controllingIndex());
  ASSERT_TRUE(cur()->orderListFocus(Value("mapkod"), old));
  EXPECT_EQ(old, "");
  EXPECT_TRUE(ntx()->controllingIndex());
  ORDLISTCLEAR(rt);
  EXPECT_FALSE(DBSEEK(rt, Value("01")));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/36/1201"}));
}

TEST_F(NtxDriverTest, CopyFollowsTheControllingOrder) {
  DBCREATEINDEX(rt, "mapkod", "new_indeks+STR(RECNO(),4)");
  __DBCOPY(rt, Value("kopia"), {}, [this] { return !DELETED(rt); });
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "kopia"));
  std::string names;
  // The copy has no index, so this walk shows the order in which records were written. A copy in
  // physical order would give N2N1N2N3N1.
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) names += TRIM(fieldGet(rt, "FIELD", "NEW_INDEKS").str());
  EXPECT_EQ(names, "N1N1N2N2N3");
}

}  // namespace
