// Bad files: every refusal is a report and a failed operation, never a crash.
#include <functional>
#include <random>

#include "ntx_fixture.h"

namespace {

class NtxCorrupt : public NtxTest {
 public:
  // A three-level index of 14-byte keys, closed, its bytes in `bytes`.
  void SetUp() override {
    // A page holds 40 of these keys, so two levels end at 40 + 41 * 40 = 1680 keys; 3000 need a
    // third level.
    Entries in;
    for (uint32_t r = 1; r <= 3000; ++r) in.emplace_back(codeKey("C", r), r);
    auto idx = build("good", in);
    ASSERT_TRUE(idx);
    idx->close();
    bytes = dir.read("good.ntx");
  }
  // Points into `bytes`, so the pointer must not be kept across a resize or assignment, and `off`
  // must lie inside the string.
  uint8_t* at(size_t off) { return reinterpret_cast<uint8_t*>(bytes.data()) + off; }
  uint32_t root() { return le::get32(at(4)); }
  std::unique_ptr<ntx::Index> openBad(ntx::OpenFailure* why = nullptr) {
    dir.write("bad.ntx", bytes);
    errors.script.assign(4, ErrorAction::Default);  // go on after the report
    return ntx::Index::open(rt, "bad", {}, why);
  }
  // Looks at the newest report only, so a caller that loops over cases clears the list first. The
  // emptiness assertion guards back().
  void expectCorruption() {
    ASSERT_FALSE(errors.reports.empty());
    const ErrorReport& r = errors.reports.back();
    EXPECT_EQ(r.subsystem, "DBFNTX");
    EXPECT_EQ(r.gencode, 32);
    EXPECT_EQ(r.subcode, 1012);
    EXPECT_EQ(r.filename, "bad.ntx");
    EXPECT_FALSE(r.canRetry);
    EXPECT_FALSE(r.canDefault);
  }
  std::string bytes;
};

TEST_F(NtxCorrupt, RefusedHeaders) {
  // An item is the key plus 8 bytes, so length 14 needs 22 and an item size of 30 disagrees; the
  // zero-length case sets 8 to keep that sum right. With 100 keys a page would need 2 + 101 * 2 +
  // 101 * 22 = 2426 bytes of its 1024.
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  } cases[] = {
      {"short", [](std::string& b) { b.resize(1000); }},
      {"signature 64", [](std::string& b) { b[0] = 64; }},
      {"key text below 32", [](std::string& b) { b[22] = 10; }},
      {"empty key text", [](std::string& b) { b[22] = 0; }},
      {"key length 0", [](std::string& b) { b[14] = 0; b[12] = 8; }},
      {"item size", [](std::string& b) { b[12] = 30; }},
      {"max keys overflow", [](std::string& b) { b[18] = 100; }},
      {"root not a page", [](std::string& b) { b[4] = 1; }},
  };
  std::string good = bytes;
  for (auto& c : cases) {
    bytes = good;
    c.spoil(bytes);
    errors.reports.clear();
    ntx::OpenFailure why;
    EXPECT_FALSE(openBad(&why)) << c.what;
    EXPECT_EQ(why, ntx::OpenFailure::Corrupt) << c.what;
    expectCorruption();
  }
}

// The image is undamaged, so the refusal comes from the callback alone and must still reach the
// caller as corruption.
TEST_F(NtxCorrupt, KeyTextTheCompilerRefuses) {
  dir.write("bad.ntx", bytes);
  errors.script = {ErrorAction::Default};
  ntx::OpenOptions oo;
  oo.acceptTexts = [](const std::string&, const std::string&) { return false; };
  ntx::OpenFailure why;
  EXPECT_FALSE(ntx::Index::open(rt, "bad", oo, &why));
  EXPECT_EQ(why, ntx::OpenFailure::Corrupt);
  expectCorruption();
}

TEST_F(NtxCorrupt, MissingFileIsAnOpenErrorWithRetry) {
  // Retry makes the open try and report again; Default then ends it, hence two reports.
  errors.script = {ErrorAction::Retry, ErrorAction::Default};
  ntx::OpenFailure why;
  EXPECT_FALSE(ntx::Index::open(rt, "absent", {}, &why));
  EXPECT_EQ(why, ntx::OpenFailure::Open);
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_EQ(errors.reports[0].gencode, 21);
  EXPECT_EQ(errors.reports[0].subcode, 1003);
  EXPECT_EQ(errors.reports[0].filename, "absent.ntx");
  EXPECT_EQ(errors.reports[0].oscode, 2);
  EXPECT_TRUE(errors.reports[0].canRetry && errors.reports[0].canDefault);
  // An empty name fails without a report.
  EXPECT_FALSE(ntx::Index::open(rt, "", {}, &why));
  EXPECT_EQ(why, ntx::OpenFailure::NoName);
  EXPECT_EQ(errors.reports.size(), 2u);
}

// The headers still pass, so open succeeds and the damage shows only when an operation reads the
// page.
TEST_F(NtxCorrupt, BadPagesFailTheOperation) {
  struct Case {
    const char* what;
    std::function<void(NtxCorrupt&)> spoil;
  } cases[] = {
      {"root beyond the file", [](NtxCorrupt& t) { le::put32(t.at(4), uint32_t(t.bytes.size() + 4096)); }},
      {"key count over max", [](NtxCorrupt& t) { le::put16(t.at(t.root()), 41); }},
      {"offsets not a permutation",
       [](NtxCorrupt& t) { le::put16(t.at(t.root() + 4), le::get16(t.at(t.root() + 2))); }},
      {"child beyond the file",
       [](NtxCorrupt& t) {
         // The first offset word, at byte 2, leads to an item whose first four bytes are the
         // child. 0x7fff0000 is a multiple of 1024, so it is wrong only by lying past the end.
         uint8_t* p = t.at(t.root());
         le::put32(p + le::get16(p + 2), 0x7fff0000);
       }},
      {"child loops to the root",
       [](NtxCorrupt& t) {
         // Make the leftmost path's leaf point back at the root.
         uint32_t off = t.root();
         // Follows child 0 down, looking one level ahead: a zero child pointer in the next page
         // marks it as a leaf.
         for (;;) {
           uint8_t* p = t.at(off);
           uint32_t c = le::get32(p + le::get16(p + 2));
           if (le::get32(t.at(c) + le::get16(t.at(c) + 2)) == 0) {
             uint8_t* leaf = t.at(c);
             // All 41 items are changed, the one after the 40th key included, so whichever child a
             // descent takes leads back to the root.
             for (int i = 0; i <= 40; ++i) le::put32(leaf + le::get16(leaf + 2 + 2 * i), t.root());
             return;
           }
           off = c;
         }
       }},
      {"truncated file", [](NtxCorrupt& t) { t.bytes.resize(t.bytes.size() - 3000); }},
  };
  std::string good = bytes;
  for (auto& c : cases) {
    bytes = good;
    c.spoil(*this);
    errors.reports.clear();
    auto idx = openBad();
    ASSERT_TRUE(idx) << c.what;
    // Some walk, seek or change must meet the bad page; each stops there.
    bool found = false;
    ntx::Status s1 = idx->seek("C", false, found);
    ntx::Status s2 = idx->goTop();
    // Starting from Ok makes skipNext run at least once, even when goTop has failed.
    ntx::Status s3 = ntx::Status::Ok;
    while (s3 == ntx::Status::Ok) s3 = idx->skipNext();
    ntx::Status s4 = idx->goBottom();
    while (s4 == ntx::Status::Ok) s4 = idx->skipPrev();
    errors.script.assign(4, ErrorAction::Default);
    ntx::Status s5 = idx->insert(codeKey("C", 1), 9999);
    // One failure is enough, since the bad page need not lie on every operation's path.
    EXPECT_TRUE(s1 == ntx::Status::Failed || s2 == ntx::Status::Failed || s3 == ntx::Status::Failed ||
                s4 == ntx::Status::Failed || s5 == ntx::Status::Failed)
        << c.what;
    EXPECT_FALSE(idx->positioned() && s3 == ntx::Status::Failed);
    expectCorruption();
  }
}

// Random damage to the pages: whatever the engine meets, it reports or
// carries on, but never reads or writes outside its buffers or loops.
TEST_F(NtxCorrupt, RandomDamageNeverCrashes) {
  std::mt19937 rng(99);
  const std::string good = bytes;
  for (int round = 0; round < 150; ++round) {
    bytes = good;
    int flips = 1 + int(rng() % 40);
    for (int f = 0; f < flips; ++f) {
      // The first 1024 bytes, the header, are spared so that the open below must succeed.
      size_t at = 1024 + rng() % (bytes.size() - 1024);
      bytes[at] = char(rng() % 4 == 0 ? 0 : rng());
    }
    dir.write("bad.ntx", bytes);
    errors.reports.clear();
    errors.script.assign(100000, ErrorAction::Default);
    auto idx = ntx::Index::open(rt, "bad", {});
    ASSERT_TRUE(idx);
    size_t steps = 0;
    // The tree began with 3000 keys, so 20000 steps mean a walk going round; the cap turns a hang
    // into a failure.
    for (auto s = idx->goTop(); s == ntx::Status::Ok && steps < 20000; s = idx->skipNext()) ++steps;
    ASSERT_LT(steps, 20000u) << round;
    // Statuses are ignored because any outcome is allowed; 43 removals and 43 insertions are tried
    // on the damaged pages before the backward walk.
    for (uint32_t r = 1; r <= 300; r += 7) {
      bool found;
      idx->seek(codeKey("C", r), rng() % 2, found);
      idx->remove(codeKey("C", r), r);
      idx->insert(codeKey("C", r + 5000), r + 5000);
    }
    steps = 0;
    for (auto s = idx->goBottom(); s == ntx::Status::Ok && steps < 20000; s = idx->skipPrev()) ++steps;
    ASSERT_LT(steps, 20000u) << round;
  }
}

TEST_F(NtxCorrupt, FreeListOutsideTheFile) {
  // Empty the tree so that the free list is used, then point its head away.
  auto idx = build("fl", {{"A", 1}}, 1);
  ASSERT_TRUE(idx);
  idx->close();
  bytes = dir.read("fl.ntx");
  // Header bytes 8 to 11 hold the free list's head; 0x100000 is page-aligned but 1 MiB in, far
  // past this small file.
  le::put32(at(8), 0x100000);
  // Fill the root so that the next insert needs a page.
  auto bad = openBad();
  ASSERT_TRUE(bad);
  ntx::Status s = ntx::Status::Ok;
  // A page takes 90 one-byte keys. With one present, records 2 to 90 fit and record 91 needs a new
  // page, well before 200.
  for (uint32_t r = 2; r <= 200 && s == ntx::Status::Ok; ++r) {
    errors.script.assign(2, ErrorAction::Default);
    s = bad->insert(std::string(1, char('A' + r % 26)), r);
  }
  EXPECT_EQ(s, ntx::Status::Failed);
  expectCorruption();
}

}  // namespace
