// Cross-check with an independent reader and writer of dBASE III tables
// (Debian's python3-dbf): what we write reads back the same there, and what
// it writes reads correctly here.
#include <cstdio>

#include "tests/storage/storage_testing.h"

namespace {

// The text the program prints comes back in out; the tests stream it into their assertion
// messages, so a failed run shows what Python said.
bool python(const std::string& program, std::string& out) { return runSystemPython(program, out); }

class CrossCheckTest : public StorageTest {
 protected:
  void SetUp() override {
    std::string out;
    // This probe does nothing but import the module, so its absence shows up before a test body
    // runs.
    MAPKOD_NEED(python("import dbf", out), "python3-dbf (the dbf module of /usr/bin/python3)");
  }
};

// Printing with %r keeps padding visible and tells None from False. The relative name x.dbf means
// the program must run in the directory where the fixture creates its tables.
const char* kDump = R"PY(
import dbf
t = dbf.Table("x.dbf")
t.open(dbf.READ_ONLY)
print(len(t))
for r in t:
    print("%r|%r|%r|%r|%r|%r" % (r.name, r.qty, r.cnt, r.day, r.ok, dbf.is_deleted(r)))
t.close()
)PY";

TEST_F(CrossCheckTest, TableWrittenHereReadsIdenticallyThere) {
  create("x", {fld("NAME", 'C', 10), fld("QTY", 'N', 8, 2), fld("CNT", 'N', 5), fld("DAY", 'D', 8),
               fld("OK", 'L', 1)});
  // The last row fills its fields to the brim: ten letters in C(10), and 99999.99 takes all 8
  // positions of N(8,2).
  fill("x", {{Value("abc"), Value(1.5), Value(3), Value(Date::fromYmd(2024, 1, 2)), Value(true)},
             {Value("Zolw x"), Value(-12.25), Value(-7), Value(Date{}), Value(false)},
             {Value("ABCDEFGHIJ"), Value(99999.99), Value(0), Value(Date::fromYmd(1999, 12, 31)), Value(false)}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "x"));
  DBGOTO(rt, Value(2));
  ASSERT_TRUE(cur()->deleteRecord());
  // Closing first brings buffered changes, the deletion mark among them, into the file before
  // Python reads it.
  DBCLOSEAREA(rt);
  std::string out;
  ASSERT_TRUE(python(kDump, out)) << out;
  // A deleted record still counts and is still listed, hence 3 and the True ending row two. The
  // empty date arrives as None.
  EXPECT_EQ(out,
            "3\n"
            "'abc       '|1.5|3|datetime.date(2024, 1, 2)|True|False\n"
            "'Zolw x    '|-12.25|-7|None|False|True\n"
            "'ABCDEFGHIJ'|99999.99|0|datetime.date(1999, 12, 31)|False|False\n");
}

TEST_F(CrossCheckTest, TableWrittenThereReadsCorrectlyHere) {
  std::string out;
  // Python counts from 0, so t[2] is record 3 here. Its None in the logical field must read as
  // false.
  ASSERT_TRUE(python(R"PY(
import dbf, datetime
t = dbf.Table("py.dbf", "name C(10); qty N(8,2); cnt N(5,0); day D; ok L", dbf_type="db3")
t.open(dbf.READ_WRITE)
t.append(("abc", 1.5, 3, datetime.date(2024, 1, 2), True))
t.append(("Zolw x", -12.25, -7, None, False))
t.append(("gone", 0, 1, datetime.date(2000, 2, 29), None))
dbf.delete(t[2])
t.close()
)PY",
                     out))
      << out;
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "py"));
  EXPECT_EQ(RECCOUNT(rt), 3);
  struct Row {
    std::string name;
    double qty;
    double cnt;
    Date day;
    bool ok;
    bool deleted;
  };
  std::vector<Row> want = {{"abc       ", 1.5, 3, Date::fromYmd(2024, 1, 2), true, false},
                           {"Zolw x    ", -12.25, -7, Date{}, false, false},
                           {"gone      ", 0, 1, Date::fromYmd(2000, 2, 29), false, true}};
  size_t i = 0;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1), ++i) {
    // Stops a surplus record from indexing past the end of want; the check of i after the loop
    // catches missing ones.
    ASSERT_LT(i, want.size());
    EXPECT_EQ(fieldGet(rt, "FIELD", "NAME").str(), want[i].name);
    Value q = fieldGet(rt, "FIELD", "QTY");
    EXPECT_DOUBLE_EQ(q.num(), want[i].qty);
    // The decimals come from the field's definition, N(8,2), not from the value: 1.5 reports 2 as
    // well.
    EXPECT_EQ(q.decimals(), 2);
    EXPECT_EQ(fieldGet(rt, "FIELD", "CNT").num(), want[i].cnt);
    EXPECT_EQ(fieldGet(rt, "FIELD", "DAY").date(), want[i].day);
    EXPECT_EQ(fieldGet(rt, "FIELD", "OK").log(), want[i].ok);
    EXPECT_EQ(DELETED(rt), want[i].deleted);
  }
  EXPECT_EQ(i, 3u);
  // And a change made here is seen there.
  DBGOTO(rt, Value(1));
  fieldPut(rt, "FIELD", "NAME", Value("changed"));
  // The append leaves the area on the new record 4, so the two assignments after it go there.
  ASSERT_TRUE(cur()->append(false));
  fieldPut(rt, "FIELD", "NAME", Value("added"));
  fieldPut(rt, "FIELD", "CNT", Value(42));
  DBCLOSEAREA(rt);
  out.clear();
  ASSERT_TRUE(python(R"PY(
import dbf
t = dbf.Table("py.dbf")
t.open(dbf.READ_ONLY)
print(len(t), repr(t[0].name), repr(t[3].name), t[3].cnt)
t.close()
)PY",
                     out))
      << out;
  // The count of 4 includes the deleted record, and both names are padded to the field's ten
  // characters.
  EXPECT_EQ(out, "4 'changed   ' 'added     ' 42\n");
}

}  // namespace
