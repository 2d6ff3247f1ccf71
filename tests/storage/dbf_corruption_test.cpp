// Damaged table files: each is refused with the right report, nothing
// crashes, and the work area can be used again afterwards.
#include "core/settings.h"
#include "tests/storage/storage_testing.h"

namespace {

// A valid two-field table (NAME C(4), QTY N(3)) with one record, to damage.
std::string header(uint8_t version, uint16_t hdrLen, uint16_t recLen) {
  std::string h(32, '\0');
  h[0] = char(version);
  h[4] = 1;
  h[8] = char(hdrLen & 0xFF);
  h[9] = char(hdrLen >> 8);
  h[10] = char(recLen & 0xFF);
  h[11] = char(recLen >> 8);
  return h;
}
std::string descriptor(const std::string& name, char type, uint8_t len) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = char(len);
  return d;
}
const std::string kEnd = std::string("\r") + std::string(1, '\0');
const std::string kRecord = " abcd 12\x1A";

struct BadCase {
  const char* what;
  std::string bytes;
};
// The case's name in test listings (ctest's too), the same in every run.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class CorruptionTest : public StorageTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(CorruptionTest, IsRefusedAsCorruptionAndTheAreaStaysUsable) {
  dir.write("bad.dbf", GetParam().bytes);
  create("good", {fld("NAME", 'C', 4)});
  DBSELECTAREA(rt, Value(3));
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "bad"));
  ASSERT_EQ(errs.reports.size(), 1u) << GetParam().what;
  const ErrorReport& r = errs.reports[0];
  EXPECT_EQ(r.subsystem, "DBFNTX");
  EXPECT_EQ(r.gencode, 32);
  EXPECT_EQ(r.subcode, 1012);
  EXPECT_NE(r.filename.find("bad.dbf"), std::string::npos);
  EXPECT_TRUE(r.canRetry && r.canDefault);
  EXPECT_TRUE(NETERR(rt));
  EXPECT_FALSE(USED(rt));
  EXPECT_EQ(SELECT(rt), 3);
  // The area and the file are free again.
  EXPECT_TRUE(DBUSEAREA(rt, false, "", "good"));
  EXPECT_EQ(SELECT(rt), 3);
  DBCLOSEAREA(rt);
  // Refused again, the same way, however often it is tried.
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "bad"));
  EXPECT_EQ(errs.reports.size(), 2u);
}

const std::string kGoodFields = descriptor("NAME", 'C', 4) + descriptor("QTY", 'N', 3) + kEnd;

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptionTest,
    ::testing::Values(
        BadCase{"empty file", ""},
        BadCase{"truncated header", header(0x03, 98, 8).substr(0, 20)},
        BadCase{"unknown version", header(0x02, 98, 8) + kGoodFields + kRecord},
        BadCase{"header length beyond the file", header(0x03, 4000, 8) + kGoodFields + kRecord},
        BadCase{"header length below the descriptors", header(0x03, 10, 8) + kGoodFields + kRecord},
        BadCase{"descriptors cut short", header(0x03, 98, 8) + kGoodFields.substr(0, 40)},
        BadCase{"unknown field type", header(0x03, 98, 8) + descriptor("NAME", 'X', 4) +
                                          descriptor("QTY", 'N', 3) + kEnd + kRecord},
        BadCase{"no fields", header(0x03, 34, 1) + kEnd + " \x1A"},
        BadCase{"empty field name", header(0x03, 98, 8) + descriptor("", 'C', 4) + descriptor("QTY", 'N', 3) +
                                        kEnd + kRecord},
        BadCase{"record length disagrees with the fields", header(0x03, 98, 12) + kGoodFields + kRecord}));

TEST_F(StorageTest, RetryRereadsAFileRepairedMeanwhile) {
  std::string good = header(0x03, 98, 8) + kGoodFields + kRecord;
  dir.write("t.dbf", header(0x03, 98, 8) + descriptor("NAME", 'X', 4) + descriptor("QTY", 'N', 3) + kEnd + kRecord);
  // The first answer repairs the file before retrying.
  struct Repair : ErrorHandler {
    TempDir* d;
    std::string bytes;
    int calls = 0;
    ErrorAction handle(const ErrorReport&) override {
      ++calls;
      d->write("t.dbf", bytes);
      return ErrorAction::Retry;
    }
  };
  auto h = std::make_unique<Repair>();
  h->d = &dir;
  h->bytes = good;
  Repair& ref = *h;
  rt.errorHandler = std::move(h);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_EQ(ref.calls, 1);
  EXPECT_EQ(fieldGet(rt, "FIELD", "NAME").str(), "abcd");
  EXPECT_EQ(fieldGet(rt, "FIELD", "QTY").num(), 12);
}

TEST_F(StorageTest, FoxProVersionEndsFieldsAtATypeZeroDescriptor) {
  dir.write("fox.dbf", header(0x30, 130, 8) + descriptor("NAME", 'C', 4) + descriptor("QTY", 'N', 3) +
                         std::string(32, '\0') + kEnd + kRecord);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "fox"));
  EXPECT_EQ(cur()->fieldCount(), 2u);
  EXPECT_EQ(fieldGet(rt, "FIELD", "QTY").num(), 12);
}

}  // namespace

namespace {

// Random damage to the header and descriptors of a valid table: every open
// either succeeds and the table can be walked and changed, or fails with a
// report; nothing crashes (the sanitizer build checks the memory side).
TEST_F(StorageTest, RandomHeaderDamageNeverCrashes) {
  create("base", {fld("NAME", 'C', 6), fld("QTY", 'N', 5, 1), fld("DAY", 'D', 8), fld("OK", 'L', 1),
                  fld("NUM", 'I', 4)});
  fill("base", {{Value("a"), Value(1)}, {Value("b"), Value(2)}, {Value("c"), Value(3)}});
  const std::string good = dir.read("base.dbf");
  rt.settings.set(SET_HARDCOMMIT, Value(false));  // no disk commit per round
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    std::string b = good;
    int flips = 1 + int(next() % 4);
    for (int i = 0; i < flips; ++i) b[next() % 200 % b.size()] = char(next() & 0xFF);
    if (next() % 5 == 0) b.resize(next() % b.size());
    dir.write("dmg.dbf", b);
    errs.reports.clear();
    errs.script.assign(8, ErrorAction::Default);
    try {
      if (DBUSEAREA(rt, false, "", "dmg")) {
        ++opened;
        for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1))
          for (size_t f = 1; f <= cur()->fieldCount(); ++f) {
            Value v;
            cur()->getValue(int(f), v);
          }
        DBGOBOTTOM(rt);
        if (cur()->fieldCount() > 0) cur()->putValue(1, Value("x"));
        DBCLOSEAREA(rt);
      } else {
        EXPECT_FALSE(errs.reports.empty()) << "round " << round;
        EXPECT_FALSE(USED(rt));
      }
    } catch (const ProgramEnd&) {
      // A report that offers only Quit (a read error) ends the program.
      DBCLOSEAREA(rt);
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_LT(opened, 400);
}

}  // namespace
