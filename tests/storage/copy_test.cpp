// __DBCOPY: copies of empty, all-deleted and ordinary tables, replacement of
// an existing file, field lists, and the lower-case name the job's settings give.
#include "core/settings.h"
#include "tests/storage/storage_testing.h"

namespace {

// Copies the table src with __DBCOPY and checks the result, either as raw bytes or by opening the
// copy again through dump(). The source is opened in area 1, and the copy works in a temporary
// area of its own that must be gone afterwards. Records can be left out by a condition such as
// notDeleted(), by the SET_DELETED filter or by a scope, and the tests use these separately and
// together.
class CopyTest : public StorageTest {
 protected:
  void SetUp() override {
    create("src", {fld("NAME", 'C', 8), fld("QTY", 'N', 6, 2), fld("DAY", 'D', 8), fld("OK", 'L', 1)});
  }
  // Every record of a table as "name|qty|deleted" lines.
  std::string dump(const std::string& file) {
    // Opening in a new area moves the selection, so the caller's area is noted here and selected
    // again at the end.
    int was = SELECT(rt);
    EXPECT_TRUE(DBUSEAREA(rt, true, "", file, "dumped"));
    std::string out;
    bool filter = rt.settings.on(SET_DELETED);
    // With the filter on, deleted records would be skipped and never show their "|D", so it is off
    // during the loop and then put back as it was.
    rt.settings.set(SET_DELETED, Value(false));
    for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1))
      out += TRIM(fieldGet(rt, "FIELD", "NAME").str()) + "|" + STR(fieldGet(rt, "FIELD", "QTY"), 6, 2) +
             (DELETED(rt) ? "|D" : "") + "\n";
    rt.settings.set(SET_DELETED, Value(filter));
    DBCLOSEAREA(rt);
    DBSELECTAREA(rt, Value(was));
    return out;
  }
  auto notDeleted() {
    // DELETED reads the selected area, so this condition judges source records only while the
    // source is selected.
    return [this] { return !DELETED(rt); };
  }
};

TEST_F(CopyTest, EmptyTableGivesAValidTableWithNoRecords) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  __DBCOPY(rt, Value("out"), {}, notDeleted());
  EXPECT_TRUE(errs.reports.empty());
  std::string b = dir.read("out.dbf");
  // 32 bytes of header, four field descriptors of 32, two bytes that end the header and one
  // end-of-file byte make 163.
  ASSERT_EQ(b.size(), 32u + 4 * 32 + 3);
  EXPECT_EQ(b.substr(0, 1), "\x03");
  EXPECT_EQ(b.substr(4, 4), std::string(4, '\0'));
  // The first 32 bytes are left out because a DBF header starts with the date of last update,
  // which need not agree.
  EXPECT_EQ(dir.read("src.dbf").substr(32), b.substr(32));  // same structure
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_EQ(SELECT(rt, "__COPY001"), 0);  // the temporary alias is gone
}

TEST_F(CopyTest, AllDeletedTableWithTheFilterGivesAnEmptyTable) {
  fill("src", {{Value("a"), Value(1)}, {Value("b"), Value(2)}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) cur()->deleteRecord();
  // The filter goes on only after the loop, which has to reach each record to mark it.
  rt.settings.set(SET_DELETED, Value(true));
  __DBCOPY(rt, Value("out"), {}, notDeleted());
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_EQ(dir.read("out.dbf").size(), 32u + 4 * 32 + 3);
  EXPECT_EQ(dump("out"), "");
}

TEST_F(CopyTest, CopiesVisibleRecordsReplacingAnExistingFile) {
  fill("src", {{Value("one"), Value(1.5), Value(Date::fromYmd(2020, 5, 6)), Value(true)},
               {Value("two"), Value(-2)},
               {Value("three"), Value(3)}});
  dir.write("out.dbf", "an old file that is not even a table");
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  // The source stays on record 2, yet "one" is in the result: without a scope the copy starts from
  // the top.
  DBGOTO(rt, Value(2));
  cur()->deleteRecord();
  DBSELECTAREA(rt, Value(1));
  __DBCOPY(rt, Value("out"), {}, notDeleted());
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_TRUE(DBEOF(rt));  // the source is left where the loop ended
  EXPECT_EQ(dump("out"), "one|  1.50\nthree|  3.00\n");
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "out"));
  EXPECT_EQ(fieldGet(rt, "FIELD", "DAY").date(), Date::fromYmd(2020, 5, 6));
  EXPECT_TRUE(fieldGet(rt, "FIELD", "OK").log());
}

TEST_F(CopyTest, DeletedRecordsAreCopiedWithTheirMarkWhenNoConditionSkipsThem) {
  fill("src", {{Value("a"), Value(1)}, {Value("b"), Value(2)}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  cur()->deleteRecord();
  __DBCOPY(rt, Value("out"));
  EXPECT_EQ(dump("out"), "a|  1.00|D\nb|  2.00\n");
}

TEST_F(CopyTest, FieldListAndScope) {
  fill("src", {{Value("a"), Value(1)}, {Value("b"), Value(2)}, {Value("c"), Value(3)}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  DBGOTO(rt, Value(2));
  // Alias prefixes and blanks around a name are dropped, case is ignored and unknown fields are
  // left out. The scope of 5 starts at record 2 and stops at the end of the table, giving b and c.
  __DBCOPY(rt, Value("out"), {"src->qty", " name ", "nosuch"}, {}, {}, Value(5));
  EXPECT_EQ(dump("out"), "b|  2.00\nc|  3.00\n");
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "out"));
  ASSERT_EQ(cur()->fieldCount(), 2u);
  // dump() reads fields by name and would not notice their order, so it is checked here.
  EXPECT_EQ(cur()->field(1).name, "QTY");  // in the order of the list
  EXPECT_EQ(cur()->field(2).name, "NAME");
}

TEST_F(CopyTest, NameWithoutExtensionBecomesLowerCaseDbf) {
  rt.settings.set(SET_FILECASE, Value("LOWER"));
  rt.settings.set(SET_DIRCASE, Value("LOWER"));
  fill("src", {{Value("a"), Value(1)}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  __DBCOPY(rt, Value("KOPIA"));
  EXPECT_TRUE(dir.exists("kopia.dbf"));
  EXPECT_FALSE(dir.exists("KOPIA.dbf"));
  EXPECT_EQ(dump("kopia"), "a|  1.00\n");
}

TEST_F(CopyTest, EmptyStructureAndUncreatableTarget) {
  fill("src", {{Value("a"), Value(1)}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "src"));
  // Five answers for five reports: the first copy uses two, the second three.
  errs.script = {ErrorAction::Default, ErrorAction::Default, ErrorAction::Default, ErrorAction::Default,
                 ErrorAction::Default};
  // The only listed name is unknown, so no field remains and DBCREATE refuses the empty structure;
  // the copy then reports that it has no open target.
  __DBCOPY(rt, Value("out"), {"nosuch"});
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBCMD/1/1015", "DBCMD/35/2001"}));
  EXPECT_EQ(errs.reports[0].operation, "DBCREATE");
  EXPECT_FALSE(dir.exists("out.dbf"));
  errs.reports.clear();
  __DBCOPY(rt, Value("no/such/dir/out"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/20/1004", "DBCMD/1/1015", "DBCMD/35/2001"}));
  EXPECT_EQ(errs.reports[1].operation, "DBAPP");
  EXPECT_EQ(SELECT(rt), 1);
  // Neither failed copy moved the source from its first record.
  EXPECT_EQ(RECNO(rt), 1);
  // Without a file name nothing happens at all.
  errs.reports.clear();
  __DBCOPY(rt, Value());
  EXPECT_TRUE(errs.reports.empty());
}

}  // namespace
