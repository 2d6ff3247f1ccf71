// Seeks answered from the table made while an order is built
// (storage/ntx_answers.h): the same record, flags and position as the tree
// and the deleted filter give, or no answers at all.
#include <cstring>

#include "core/settings.h"
#include "storage/dbfntx_area.h"
#include "tests/storage/storage_testing.h"

namespace {

constexpr const char* kAnswersKey = "mag+indeks+STR(RECNO(),4)";

class SeekAnswersTest : public StorageTest {
 protected:
  void SetUp() override {
    rt.settings.set(SET_DELETED, Value(true));
    create("mapkod", {fld("MAG", 'C', 2), fld("INDEKS", 'C', 6), fld("NEW_INDEKS", 'C', 10), fld("SWW", 'C', 1)});
  }
  DbfNtxArea* ntx() { return dynamic_cast<DbfNtxArea*>(cur()); }

  // Asks the table in the current area for answers of seeks of MAG +
  // INDEKS, with NEW_INDEKS as the payload.
  void request(size_t maxBytes = DbfNtxArea::kMostAnswerBytes) {
    DbfNtxArea::AnswerRequest r;
    r.textLength = 8;
    r.payloadLength = 10;
    r.maxBytes = maxBytes;
    const uint32_t at = cur()->field(3).offset;
    r.payload = [at](const uint8_t* record, uint8_t* out) { std::memcpy(out, record + at, 10); };
    ntx()->requestSeekAnswers(std::move(r));
  }

  // What a seek leaves: found, the record, EOF and BOF, and the payload
  // when the answers gave it.
  struct Seen {
    bool found, eof, bof;
    long recno;
    bool operator==(const Seen&) const = default;
  };
  Seen seek(const std::string& text) {
    bool found = DBSEEK(rt, Value(text));
    return {found, DBEOF(rt), DBBOF(rt), RECNO(rt)};
  }
};

// Codes repeated in both warehouses, deleted first and later rows, and
// rows from 10000 on, whose "****" sorts them before rows 1000-9999 of the
// same code.
std::vector<std::vector<Value>> answerRows() {
  std::vector<std::vector<Value>> out;
  for (int n = 1; n <= 10060; ++n) {
    int code = n < 10000 ? n % 37 : (n % 3 == 0 ? 5 : n % 37);
    std::string mag = n % 5 == 0 ? "02" : "01";
    out.push_back({Value(mag), Value("A" + std::to_string(code)), Value("N" + std::to_string(n)), Value("")});
  }
  return out;
}

std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

std::vector<std::string> seekTexts() {
  std::vector<std::string> out;
  for (const char* mag : {"01", "02", "03"})
    for (int code = 0; code <= 40; ++code) out.push_back(std::string(mag) + padded("A" + std::to_string(code), 6));
  return out;
}

TEST_F(SeekAnswersTest, AnswersLeaveTheTableAsTheTreeDoes) {
  fill("mapkod", answerRows());
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  // Deleted rows: the only ones of a code, the first ones of a code, and
  // rows from 10000 on that would otherwise come first.
  for (long n : {3L, 40L, 77L, 114L, 1003L, 10002L, 10005L, 10008L, 36L, 73L}) {
    DBGOTO(rt, Value(double(n)));
    cur()->deleteRecord();
  }
  DBCREATEINDEX(rt, "tree", kAnswersKey);
  ASSERT_FALSE(ntx()->answersSeeks());
  std::vector<Seen> byTree;
  for (const std::string& t : seekTexts()) byTree.push_back(seek(t));

  request();
  DBCREATEINDEX(rt, "answers", kAnswersKey);
  ORDLISTCLEAR(rt);
  ORDLISTADD(rt, Value("answers"));
  ASSERT_TRUE(ntx()->answersSeeks());
  std::vector<std::string> all = seekTexts();
  int found = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(seek(all[i]), byTree[i]) << all[i];
    const uint8_t* payload = ntx()->answeredPayload();
    ASSERT_EQ(payload != nullptr, byTree[i].found) << all[i];
    if (payload) {
      ++found;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload), 10), fieldGet(rt, "", "NEW_INDEKS").str());
    }
  }
  EXPECT_GT(found, 50);
  // Other lengths, and soft seeks, go through the tree.
  EXPECT_TRUE(DBSEEK(rt, Value("01")));
  EXPECT_EQ(ntx()->answeredPayload(), nullptr);
  EXPECT_FALSE(DBSEEK(rt, Value("01A0    "), Value(true)) && ntx()->answeredPayload());
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(SeekAnswersTest, AChangedRecordDropsThem) {
  fill("mapkod", {{Value("01"), Value("A1"), Value("N1")}, {Value("01"), Value("A1"), Value("N2")}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  ASSERT_TRUE(ntx()->answersSeeks());
  // A change outside the key still drops them: the payload may hold it.
  ASSERT_TRUE(DBSEEK(rt, Value("01A1    ")));
  EXPECT_EQ(RECNO(rt), 1);
  fieldPut(rt, "FIELD", "NEW_INDEKS", Value("N9"));
  cur()->deleteRecord();
  // The next seek writes the change first, and the tree answers it.
  ASSERT_TRUE(DBSEEK(rt, Value("01A1    ")));
  EXPECT_EQ(RECNO(rt), 2);
  EXPECT_EQ(ntx()->answeredPayload(), nullptr);
  EXPECT_FALSE(ntx()->answersSeeks());
}

TEST_F(SeekAnswersTest, TheyFollowTheOrderOnlyToItsFileReopenedUntouched) {
  fill("mapkod", {{Value("01"), Value("A1"), Value("N1")}, {Value("02"), Value("A2"), Value("N2")}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  DBCREATEINDEX(rt, "other", kAnswersKey);  // a request serves one build only
  EXPECT_FALSE(ntx()->answersSeeks());

  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  ORDLISTCLEAR(rt);
  ORDLISTADD(rt, Value("other"));  // another file: dropped
  EXPECT_FALSE(ntx()->answersSeeks());
  ORDLISTCLEAR(rt);
  ORDLISTADD(rt, Value("mapkod"));
  EXPECT_FALSE(ntx()->answersSeeks());

  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  ORDLISTCLEAR(rt);
  // The file changed while it was closed (here its update counter).
  std::string bytes = dir.read("mapkod.ntx");
  bytes[2] = char(bytes[2] + 1);
  dir.write("mapkod.ntx", bytes);
  ORDLISTADD(rt, Value("mapkod"));
  EXPECT_FALSE(ntx()->answersSeeks());

  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  ORDLISTCLEAR(rt);
  DBGOTO(rt, Value(2));
  fieldPut(rt, "FIELD", "SWW", Value("X"));  // a record changed while no order was open
  ORDLISTADD(rt, Value("mapkod"));
  EXPECT_FALSE(ntx()->answersSeeks());
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(SeekAnswersTest, NoneForSharedTablesUniqueOrdersOrTooLittleMemory) {
  fill("mapkod", {{Value("01"), Value("A1"), Value("N1")}, {Value("01"), Value("A1"), Value("N2")}});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod", {}, Value(true)));
  ASSERT_TRUE(ntx()->isShared());
  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  EXPECT_FALSE(ntx()->answersSeeks());
  DBCLOSEAREA(rt);

  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey, {}, Value(true));
  EXPECT_FALSE(ntx()->answersSeeks());
  request(64);
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  EXPECT_FALSE(ntx()->answersSeeks());
  request();
  DBCREATEINDEX(rt, "mapkod", kAnswersKey);
  EXPECT_TRUE(ntx()->answersSeeks());
  EXPECT_TRUE(errs.reports.empty());
}

}  // namespace
