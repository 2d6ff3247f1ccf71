// Index and memo files of a shared table: another process's index changes
// are seen at the next index lock, positions survive them, and memo texts
// wait for the other process's memo lock.
#include "tests/storage_share/share_testing.h"

namespace {

class ShareIndexTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
    DBCREATEINDEX(rt, "t", "NAME");
    DBCLOSEAREA(rt);
    openShared();
    ORDLISTADD(rt, Value("t"));
    ASSERT_TRUE(errs.reports.empty());
  }
  // The names in index order from the top.
  std::string walk() {
    std::string out;
    for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) out += name() + " ";
    return out;
  }
};

TEST_F(ShareIndexTest, ChangesOfTheOtherProcessAreSeenAtTheNextLock) {
  Agent other;
  ASSERT_EQ(other.ask("open t shared t"), "ok");
  EXPECT_FALSE(DBSEEK(rt, Value("K055")));
  EXPECT_EQ(other.ask("append K055"), "ok 11");
  EXPECT_EQ(other.ask("put 2 K99"), "ok");
  EXPECT_TRUE(DBSEEK(rt, Value("K055")));
  EXPECT_EQ(RECNO(rt), 11);
  EXPECT_EQ(walk(), "K01 K03 K04 K05 K055 K06 K07 K08 K09 K10 K99 ");
  // And the other way round.
  ASSERT_TRUE(DBAPPEND(rt));
  fieldPut(rt, "FIELD", "NAME", Value("K000"));
  DBUNLOCK(rt);
  EXPECT_EQ(other.ask("seek K000"), "found 12");
  EXPECT_EQ(other.quit(), 0);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ShareIndexTest, SkippingGoesOnFromTheKeyAfterTheOtherProcessChangedTheIndex) {
  Agent other;
  ASSERT_EQ(other.ask("open t shared t"), "ok");
  DBGOTOP(rt);
  DBSKIP(rt, 4);
  ASSERT_EQ(name(), "K05");
  // Enough new keys to split pages the position ran through.
  std::string script;
  for (int i = 0; i < 60; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "K05%02d", i);
    ASSERT_EQ(other.ask(std::string("append ") + n).substr(0, 2), "ok");
  }
  EXPECT_EQ(other.ask("put 4 K00"), "ok");  // one key moves before the position
  DBSKIP(rt, 1);
  EXPECT_EQ(name(), "K0500");
  DBSKIP(rt, 59);
  EXPECT_EQ(name(), "K0559");
  DBSKIP(rt, 1);
  EXPECT_EQ(name(), "K06");
  DBSKIP(rt, -62);
  EXPECT_EQ(name(), "K03");
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_EQ(other.quit(), 0);
}

class ShareMemoTest : public ShareTest {
 protected:
  void SetUp() override {
    auto t = workAreas(rt).drivers().make(rt, "DBFNTX");
    ASSERT_TRUE(t->addField(fld("NAME", 'C', 10)));
    ASSERT_TRUE(t->addField(fld("NOTE", 'M', 10)));
    OpenInfo info;
    info.file = "memo";
    ASSERT_TRUE(t->create(info));
    ASSERT_TRUE(t->append(false));
    ASSERT_TRUE(t->putValue(2, Value(std::string("first text"))));
    ASSERT_TRUE(t->close());
    openShared("memo");
  }
};

TEST_F(ShareMemoTest, MemoFileSharedWithTheTable) {
  Agent other;
  ASSERT_EQ(other.ask("open memo shared"), "ok");
  EXPECT_EQ(other.ask("getmemo 1"), "first text");
  // A reader waits while a writer holds byte 0 of the memo file.
  DbfArea& t = table();
  ASSERT_TRUE(rt.files.lock(t.memoHandle(), 0, 1, true, false));
  other.send("getmemo 1");
  EXPECT_EQ(other.answer(400), "timeout");
  ASSERT_TRUE(rt.files.unlock(t.memoHandle(), 0, 1));
  EXPECT_EQ(other.answer(), "first text");
  // A writer waits while a reader holds it.
  ASSERT_TRUE(rt.files.lock(t.memoHandle(), 0, 1, false, false));
  other.send("putmemo 1 " + std::string(700, 'w'));
  EXPECT_EQ(other.answer(400), "timeout");
  ASSERT_TRUE(rt.files.unlock(t.memoHandle(), 0, 1));
  EXPECT_EQ(other.answer(), "ok");
  EXPECT_EQ(other.ask("probe memo.dbt 0 0"), "free");  // given back right after
  ASSERT_TRUE(DBRLOCK(rt, Value(1)));
  EXPECT_EQ(fieldGet(rt, "FIELD", "NOTE").str(), std::string(700, 'w'));
  // Both append texts to the same memo file without overwriting each other.
  fieldPut(rt, "FIELD", "NOTE", Value(std::string(600, 'm')));
  DBUNLOCK(rt);
  EXPECT_EQ(other.ask("append two"), "ok 2");
  EXPECT_EQ(other.ask("putmemo 2 " + std::string(800, 'o')), "ok");
  EXPECT_EQ(other.ask("getmemo 1"), std::string(600, 'm'));
  DBGOTO(rt, Value(2));
  ASSERT_TRUE(DBRLOCK(rt, Value(2)));
  EXPECT_EQ(fieldGet(rt, "FIELD", "NOTE").str(), std::string(800, 'o'));
  EXPECT_TRUE(errs.reports.empty());
  EXPECT_EQ(other.quit(), 0);
}

}  // namespace
