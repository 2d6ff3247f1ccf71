// Records reached out of sequence on an exclusive table come from kept chunks;
// these tests show the chunks never answer with stale bytes.
#include "tests/storage/storage_testing.h"

namespace {
class ChunkTest : public StorageTest {
 protected:
  void SetUp() override {
    create("t.dbf", {fld("CODE", 'C', 20)});
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 2000; ++i) rows.push_back({Value("R" + std::to_string(i))});
    fill("t.dbf", rows);
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t.dbf"));
  }
  std::string codeAt(long rec) {
    DBGOTO(rt, Value(int(rec)));
    return TRIM(fieldGet(rt, "", "CODE").str());
  }
};
}  // namespace

TEST_F(ChunkTest, RandomReadsSeeTheirOwnWritesAndAppends) {
  const long order[] = {1500, 7, 1999, 8, 1500, 600, 1, 2000};
  for (long r : order) EXPECT_EQ(codeAt(r), "R" + std::to_string(r));
  codeAt(8);
  fieldPut(rt, "", "CODE", Value("CHANGED8"));
  codeAt(1999);  // leaving record 8 writes it
  fieldPut(rt, "", "CODE", Value("CHANGED1999"));
  EXPECT_EQ(codeAt(8), "CHANGED8");
  EXPECT_EQ(codeAt(1999), "CHANGED1999");
  EXPECT_EQ(codeAt(7), "R7");

  // An appended record lands in a chunk that was read before it existed.
  ASSERT_TRUE(DBAPPEND(rt));
  fieldPut(rt, "", "CODE", Value("NEW2001"));
  EXPECT_EQ(codeAt(1990), "R1990");
  EXPECT_EQ(codeAt(2001), "NEW2001");
  EXPECT_EQ(codeAt(2000), "R2000");

  // And all of it is in the file for the next opener.
  DBCLOSEAREA(rt);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t.dbf"));
  EXPECT_EQ(codeAt(8), "CHANGED8");
  EXPECT_EQ(codeAt(1999), "CHANGED1999");
  EXPECT_EQ(codeAt(2001), "NEW2001");
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ChunkTest, ScanAfterRandomReadsVisitsEveryRecordInOrder) {
  codeAt(1234);
  codeAt(5);
  DBGOTOP(rt);
  long n = 0;
  while (!DBEOF(rt)) {
    ++n;
    ASSERT_EQ(TRIM(fieldGet(rt, "", "CODE").str()), "R" + std::to_string(n));
    DBSKIP(rt, 1);
  }
  EXPECT_EQ(n, 2000);
  DBGOBOTTOM(rt);
  for (long back = 2000; back >= 1990; --back) {
    ASSERT_EQ(TRIM(fieldGet(rt, "", "CODE").str()), "R" + std::to_string(back));
    DBSKIP(rt, -1);
  }
}
