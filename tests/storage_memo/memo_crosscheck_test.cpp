// Cross-check of memo files with an independent reader and writer of dBASE
// III tables (Debian's python3-dbf): texts written here read back there, and
// texts written there read back here.
#include <cstdio>

#include "tests/storage_memo/memo_testing.h"

namespace {

// The program's output comes back in out, which the tests compare exactly and also print as the
// message when a run fails.
bool python(const std::string& program, std::string& out) { return runSystemPython(program, out); }

class MemoCrossCheck : public MemoTest {
 protected:
  void SetUp() override {
    std::string out;
    // Importing the module alone, before any table exists, tells a missing module apart from a
    // table it cannot read.
    MAPKOD_NEED(python("import dbf", out), "python3-dbf (the dbf module of /usr/bin/python3)");
  }
};

TEST_F(MemoCrossCheck, TextsWrittenHereReadThere) {
  createMemo("ours", {fld("NAME", 'C', 8), fld("NOTE", 'M', 10)});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "ours"));
  const char* texts[] = {"short one", "", "rewritten later"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(DBAPPEND(rt));
    put("NAME", Value("r" + std::to_string(i + 1)));
    put("NOTE", Value(std::string(texts[i])));
  }
  // 1501 bytes run over two 512-byte block boundaries; the reader prints the length and the first
  // 20 characters, so a lost tail shows up as a wrong number.
  ASSERT_TRUE(DBAPPEND(rt));
  put("NAME", Value(std::string("long")));
  put("NOTE", Value(std::string(1500, 'q') + "!"));
  // Record 3 is no longer the last, so its rewrite must leave the long text behind it intact. The
  // new text is shorter (8 characters against 15), and the expected length of 8 proves that no old
  // tail is read.
  DBGOTO(rt, Value(3));
  put("NOTE", Value(std::string("in place")));  // over its old block
  DBCLOSEAREA(rt);
  std::string out;
  ASSERT_TRUE(python(R"PY(
import dbf
t = dbf.Table("ours.dbf")
t.open(dbf.READ_ONLY)
for r in t:
    n = r.note or ""
    print("%s|%d|%s" % (r.name.strip(), len(n), n[:20]))
t.close()
)PY",
                     out))
      << out;
  EXPECT_EQ(out,
            "r1|9|short one\n"
            "r2|0|\n"
            "r3|8|in place\n"
            "long|1501|qqqqqqqqqqqqqqqqqqqq\n");
}

TEST_F(MemoCrossCheck, TextsWrittenThereReadHere) {
  std::string out;
  // 601 bytes need a second block, while 512 fill one exactly, leaving the end marker to fall in
  // the next.
  ASSERT_TRUE(python(R"PY(
import dbf
t = dbf.Table("py.dbf", "name C(10); note M", dbf_type="db3")
t.open(dbf.READ_WRITE)
t.append(("abc", "hello memo"))
t.append(("long", "x" * 600 + "y"))
t.append(("empty", ""))
t.append(("exact", "e" * 512))
t.close()
)PY",
                     out))
      << out;
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "py"));
  std::vector<std::string> got;
  // Only NAME is trimmed: stray padding or an end marker left in NOTE would fail the comparison.
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) got.push_back(TRIM(get("NAME").str()) + "|" + get("NOTE").str());
  EXPECT_EQ(got, (std::vector<std::string>{"abc|hello memo", "long|" + std::string(600, 'x') + "y", "empty|",
                                           "exact|" + std::string(512, 'e')}));
  // And a text added here lands after theirs, where they read it too.
  DBGOTO(rt, Value(3));
  // Record 3 had an empty note. The reader sees it as t[2], counting from zero, and the lengths of
  // its neighbours show that their texts were not overwritten.
  put("NOTE", Value(std::string("added here")));
  DBCLOSEAREA(rt);
  EXPECT_TRUE(errs.reports.empty());
  out.clear();
  ASSERT_TRUE(python(R"PY(
import dbf
t = dbf.Table("py.dbf")
t.open(dbf.READ_ONLY)
print(t[2].note, len(t[1].note), len(t[3].note))
t.close()
)PY",
                     out))
      << out;
  EXPECT_EQ(out, "added here 601 512\n");
}

}  // namespace
