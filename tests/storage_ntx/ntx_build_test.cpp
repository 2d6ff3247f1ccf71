// Index builds: file layout, ordering of equal keys, unique orders, the
// external sort, re-creation over an existing file.
#include <algorithm>
#include <filesystem>

#include "ntx_fixture.h"
#include "storage/ntx_sort.h"

namespace {

class NtxBuild : public NtxTest {};

// The smallest index is 2048 bytes: a 1024-byte header whose root offset at byte 4 is 1024, then a
// root page whose leading key count is 0.
TEST_F(NtxBuild, EmptyIndexIsHeaderAndOneEmptyRoot) {
  auto idx = build("empty", {}, 14);
  ASSERT_TRUE(idx);
  idx->close();
  std::string f = dir.read("empty.ntx");
  ASSERT_EQ(f.size(), 2048u);
  EXPECT_EQ(le::get16(reinterpret_cast<const uint8_t*>(f.data())), 6);
  EXPECT_EQ(le::get32(reinterpret_cast<const uint8_t*>(f.data()) + 4), 1024u);
  EXPECT_EQ(le::get16(reinterpret_cast<const uint8_t*>(f.data()) + 1024), 0);
  NtxCheck c = checkNtx(dir.path() + "/empty.ntx");
  EXPECT_TRUE(c.ok()) << c.report();
  EXPECT_TRUE(c.keys.empty());
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(NtxBuild, FourteenByteKeysFortyPerPage) {
  Entries in;
  for (uint32_t r = 1; r <= 2000; ++r) in.emplace_back(codeKey("K" + std::to_string(r % 97), r), r);
  auto idx = build("mapkod_", in);
  ASSERT_TRUE(idx);
  EXPECT_EQ(idx->maxKeys(), 40);
  EXPECT_EQ(idx->tagName(), "MAPKOD_");
  idx->close();
  std::string f = dir.read("mapkod_.ntx");
  const auto* b = reinterpret_cast<const uint8_t*>(f.data());
  // An item is a 4-byte child offset, a 4-byte record number and the key: 8 + 14 = 22. The page
  // limit is 1022 / (14 + 10) - 1 = 41, lowered to the even 40, so half is 20.
  EXPECT_EQ(le::get16(b + 12), 22);
  EXPECT_EQ(le::get16(b + 14), 14);
  EXPECT_EQ(le::get16(b + 18), 40);
  EXPECT_EQ(le::get16(b + 20), 20);
  EXPECT_EQ(std::string(f.data() + 22), "KEY");
  EXPECT_EQ(b[538], 0);  // no explicit tag name
  // Leaves are filled full from offset 1024 on, offsets in formatted order.
  EXPECT_EQ(le::get16(b + 1024), 40);
  // The first item lies behind the 2-byte key count and 41 two-byte offsets, one more than the 40
  // keys: 2 + 82 = 84.
  EXPECT_EQ(le::get16(b + 1024 + 2), 2 * 40 + 4);
  NtxCheck c = checkNtx(dir.path() + "/mapkod_.ntx");
  ASSERT_TRUE(c.ok()) << c.report();
  Entries want = in;
  std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(c.keys, want);
}

// Record numbers from 10,000 on print as "****": among equal codes they sort
// after records 1-999 (leading blanks) and before 1,000-9,999, and among
// themselves in record order.
TEST_F(NtxBuild, StarredRecordNumbersSortBetweenShortAndLongNumbers) {
  Entries in;
  // r % 500 == 7 gives SAME to records 7, 507, 1007 and so on up to 10507. The other codes start
  // with X and sort after it, which ends the loop below.
  for (uint32_t r = 1; r <= 11000; ++r) in.emplace_back(codeKey(r % 500 == 7 ? "SAME" : "X" + std::to_string(r), r), r);
  auto idx = build("stars", in);
  ASSERT_TRUE(idx);
  std::vector<uint32_t> same;
  bool found = false;
  ASSERT_EQ(idx->seek("SAME", false, found), ntx::Status::Ok);
  ASSERT_TRUE(found);
  while (idx->positioned() && idx->currentMatches("SAME")) {
    same.push_back(idx->recno());
    idx->skipNext();
  }
  std::vector<uint32_t> want = {7, 507};  // "   7", " 507"
  for (uint32_t r = 10007; r <= 11000; r += 500) want.push_back(r);  // "****"
  for (uint32_t r = 1007; r <= 9507; r += 500) want.push_back(r);   // "1007".."9507"
  EXPECT_EQ(same, want);
}

TEST_F(NtxBuild, UniqueKeepsLowestRecordOfEachKey) {
  // A has records 2, 5 and 6 and keeps 2; B has 1 and 3 and keeps 1. Entries are added in record
  // order here, so the lowest record is also the first one seen.
  Entries in = {{"B", 1}, {"A", 2}, {"B", 3}, {"C", 4}, {"A", 5}, {"A", 6}};
  auto idx = build("uniq", in, 1, true);
  ASSERT_TRUE(idx);
  EXPECT_TRUE(idx->unique());
  EXPECT_EQ(walk(*idx), (Entries{{"A", 2}, {"B", 1}, {"C", 4}}));
  // Inserting a present key is refused; a new one goes in.
  EXPECT_EQ(idx->insert("B", 9), ntx::Status::None);
  EXPECT_EQ(idx->insert("D", 9), ntx::Status::Ok);
  EXPECT_EQ(walk(*idx), (Entries{{"A", 2}, {"B", 1}, {"C", 4}, {"D", 9}}));
}

TEST_F(NtxBuild, DescendingOrderKeepsRecordOrderAmongEqualKeys) {
  Entries in = {{"B", 1}, {"A", 2}, {"C", 3}, {"B", 4}};
  auto idx = build("desc", in, 1, false, true);
  ASSERT_TRUE(idx);
  // Only the keys run backwards. An ascending order read from its end would give B 4 before B 1,
  // so the two are not interchangeable.
  EXPECT_EQ(walk(*idx), (Entries{{"C", 3}, {"B", 1}, {"B", 4}, {"A", 2}}));
  idx->close();
  NtxCheck c = checkNtx(dir.path() + "/desc.ntx");
  EXPECT_TRUE(c.ok()) << c.report();
}

TEST(NtxSort, RunSizes) {
  EXPECT_EQ(ntx::runSizeFor(0, 14), 1u);
  EXPECT_EQ(ntx::runSizeFor(10, 14), 10u);  // capped at N
  // ceil(sqrt(1e6)) = 1000, doubled while below 1048576 / 18 = 58254.
  EXPECT_EQ(ntx::runSizeFor(1000000, 14), 32000u);
  // ceil(sqrt(100000)) = 317, doubled seven times to 40576; once more would give 81152, past the
  // 58254 limit.
  EXPECT_EQ(ntx::runSizeFor(100000, 14), 40576u);
}

// Enough entries for several runs: they are spilled to a temporary file and
// merged back stably; the tree's rightmost pages are evened out.
TEST_F(NtxBuild, LargeBuildMergesRunsStably) {
  const uint32_t n = 130000;
  Entries in;
  uint32_t x = 12345;
  for (uint32_t r = 1; r <= n; ++r) {
    // The unsigned product wraps modulo 2^32, so the sequence is the same every time. At most 5000
    // distinct keys for 130,000 records means 26 or more records per key on average, enough
    // repeats for an unstable merge to show.
    x = x * 1103515245u + 12345u;
    in.emplace_back(ntx::keyFromText(std::to_string((x >> 8) % 5000), 8), r);
  }
  ntx::CreateOptions o;
  o.fileName = "big";
  o.keyText = "CODE";
  o.key.length = 8;
  o.recordCount = n;
  auto b = ntx::Builder::start(rt, o);
  ASSERT_TRUE(b);
  for (auto& [k, r] : in) b->add(k, r);
  auto idx = b->finish();
  ASSERT_TRUE(idx);
  EXPECT_GT(b->runsWritten(), 1u);
  b.reset();
  idx->close();
  NtxCheck c = checkNtx(dir.path() + "/big.ntx");
  ASSERT_TRUE(c.ok()) << c.report();
  std::stable_sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(c.keys, in);
}

TEST_F(NtxBuild, UnderstatedRecordCountStillSortsInFewRuns) {
  ntx::CreateOptions o;
  o.fileName = "grown";
  o.keyText = "CODE";
  o.key.length = 6;
  o.recordCount = 3;
  auto b = ntx::Builder::start(rt, o);
  ASSERT_TRUE(b);
  Entries in;
  // 37 shares no factor with 1000, so each of the 1000 keys comes up exactly 20 times.
  for (uint32_t r = 1; r <= 20000; ++r) in.emplace_back(ntx::keyFromText(std::to_string((r * 37) % 1000), 6), r);
  for (auto& [k, r] : in) b->add(k, r);
  auto idx = b->finish();
  ASSERT_TRUE(idx);
  // Runs held to the stated 3 records would number 6667. Staying under 40 takes more than 500
  // entries per run on average, so the builder must not rely on recordCount alone.
  EXPECT_LT(b->runsWritten(), 40u);
  std::stable_sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(walk(*idx), in);
}

// With 40 keys to a page, two full leaves and the key between them take 81. A full two-level tree
// holds 41 leaves of 40 plus 40 root keys, 1680 in all, and a full three-level one 41 * 41 * 41 -
// 1 = 68920, so 69000 needs a fourth level.
TEST_F(NtxBuild, RebalancesEveryShapeOfRightEdge) {
  // Sizes around multiples of a page and of a level make the unfinished
  // pages empty, nearly empty or full.
  for (uint32_t n : {1u, 2u, 40u, 41u, 42u, 60u, 81u, 82u, 1680u, 1681u, 1682u, 1700u, 69000u}) {
    Entries in;
    for (uint32_t r = 1; r <= n; ++r) in.emplace_back(codeKey("C", r), r);
    auto idx = build("edge" + std::to_string(n), in);
    ASSERT_TRUE(idx);
    idx->close();
    NtxCheck c = checkNtx(dir.path() + "/edge" + std::to_string(n) + ".ntx");
    EXPECT_TRUE(c.ok()) << n << "\n" << c.report();
    EXPECT_EQ(c.keys.size(), n);
  }
}

TEST_F(NtxBuild, RecreatingReplacesTheFile) {
  Entries many;
  for (uint32_t r = 1; r <= 500; ++r) many.emplace_back(codeKey("A", r), r);
  // The returned index is a temporary and is gone at the end of this statement, before the second
  // build takes the same name.
  ASSERT_TRUE(build("again", many));
  auto idx = build("again", {{codeKey("ONLY", 1), 1}});
  ASSERT_TRUE(idx);
  idx->close();
  EXPECT_EQ(dir.read("again.ntx").size(), 2048u);
  NtxCheck c = checkNtx(dir.path() + "/again.ntx");
  ASSERT_TRUE(c.ok()) << c.report();
  EXPECT_EQ(c.keys, (Entries{{codeKey("ONLY", 1), 1}}));
}

TEST_F(NtxBuild, CreateFailureReportsAndRetries) {
  // Retry makes start try the file again and Default makes it give up, hence two reports and no
  // builder.
  errors.script = {ErrorAction::Retry, ErrorAction::Default};
  ntx::CreateOptions o;
  o.fileName = "nodir/x";
  o.keyText = "K";
  o.key.length = 4;
  EXPECT_FALSE(ntx::Builder::start(rt, o));
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_EQ(errors.reports[0].subsystem, "DBFNTX");
  EXPECT_EQ(errors.reports[0].gencode, 20);
  EXPECT_EQ(errors.reports[0].subcode, 1006);
  EXPECT_EQ(errors.reports[0].filename, "nodir/x.ntx");
  EXPECT_TRUE(errors.reports[0].canRetry);
  EXPECT_TRUE(errors.reports[0].canDefault);
}

TEST_F(NtxBuild, UnusableKeyLengthIsRefused) {
  for (int len : {0, 257}) {
    errors.reports.clear();
    errors.script = {ErrorAction::Default};
    ntx::CreateOptions o;
    o.fileName = "bad";
    o.keyText = "K";
    o.key.length = len;
    EXPECT_FALSE(ntx::Builder::start(rt, o)) << len;
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].gencode, 34);
    EXPECT_EQ(errors.reports[0].subcode, 1026);
  }
}

TEST_F(NtxBuild, NewFileGoesToTheDefaultDirectory) {
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/data"));
  rt.settings.set(SET_DEFAULT, Value("data"));
  auto idx = build("indir", {{"A", 1}}, 1);
  ASSERT_TRUE(idx);
  EXPECT_EQ(idx->fileName(), "data\\indir.ntx");
  EXPECT_TRUE(dir.exists("data/indir.ntx"));
  idx.reset();
  // Opening looks there too.
  EXPECT_TRUE(ntx::Index::open(rt, "indir", {}));
}

TEST_F(NtxBuild, HeaderCarriesOptions) {
  ntx::CreateOptions o;
  o.fileName = "opts.idx";
  o.keyText = "AMOUNT";
  o.forText = "AMOUNT > 0";
  // Sixteen characters, which come back cut to the first ten and in upper case.
  o.tagName = "amounts_by_value";
  o.key = {'N', 8, 2};
  o.lockScheme4 = true;
  auto b = ntx::Builder::start(rt, o);
  ASSERT_TRUE(b);
  b->add(ntx::keyFromNumber(1.5, 8, 2), 1);
  auto idx = b->finish();
  ASSERT_TRUE(idx);
  EXPECT_EQ(idx->tagName(), "AMOUNTS_BY");
  EXPECT_TRUE(idx->customName());
  idx->close();
  std::string f = dir.read("opts.idx");
  ASSERT_EQ(f.size(), 2048u);
  const auto* h = reinterpret_cast<const uint8_t*>(f.data());
  // 0x27 is the plain signature 6 with the bits 0x01 and 0x20 added, the two extra bits that
  // checkNtx also accepts.
  EXPECT_EQ(le::get16(h), 0x27);
  EXPECT_EQ(le::get16(h + 2), 1);  // one header write
  EXPECT_EQ(le::get16(h + 16), 2);
  EXPECT_EQ(std::string(f.data() + 282), "AMOUNT > 0");
  EXPECT_EQ(std::string(f.data() + 538, 10), "AMOUNTS_BY");
  // The ten characters fill bytes 538 to 547, and a zero byte must follow to end the name.
  EXPECT_EQ(f[548], 0);
}

}  // namespace
