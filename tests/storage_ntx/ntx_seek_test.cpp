// Searching and moving in index order.
#include <algorithm>
#include <cstdio>

#include "ntx_fixture.h"
#include "os/large_memory.h"

namespace {

class NtxSeek : public NtxTest {
 protected:
  // Codes AA0..AA9, AB0..AB9, ... ; every code on two records, enough keys
  // for a three-level tree so that matches sit in inner pages too.
  void SetUp() override {
    uint32_t r = 0;
    for (char a = 'A'; a <= 'H'; ++a)
      for (char b = 'A'; b <= 'Z'; ++b)
        for (int d = 0; d < 10; ++d) {
          std::string code = std::string(1, a) + b + char('0' + d);
          for (int twice = 0; twice < 2; ++twice) {
            ++r;
            in.emplace_back(codeKey(code, r), r);
          }
        }
    idx = build("seek", in);
    ASSERT_TRUE(idx);
    sorted = in;
    std::sort(sorted.begin(), sorted.end());
  }
  Entries in, sorted;
  std::unique_ptr<ntx::Index> idx;
};

TEST_F(NtxSeek, PartialKeyFindsFirstKeyBeginningWithIt) {
  bool found = false;
  ASSERT_EQ(idx->seek("AB", false, found), ntx::Status::Ok);
  EXPECT_TRUE(found);
  EXPECT_EQ(idx->key().substr(0, 3), "AB0");
  EXPECT_EQ(idx->recno(), 21u);
  // A value no key begins with: the next key, not found.
  ASSERT_EQ(idx->seek("AB05", false, found), ntx::Status::Ok);
  EXPECT_FALSE(found);
  EXPECT_EQ(idx->key().substr(0, 3), "AB1");
  // Past every key: no position, order at EOF.
  EXPECT_EQ(idx->seek("ZZ", false, found), ntx::Status::None);
  EXPECT_FALSE(found);
  EXPECT_FALSE(idx->positioned());
  EXPECT_TRUE(idx->eof());
}

TEST_F(NtxSeek, EveryKeyIsFoundWhereverItSits) {
  // Separators in upper pages are found too, and for each prefix the first
  // key holding it is reached.
  for (size_t i = 0; i < sorted.size(); ++i) {
    bool found = false;
    ASSERT_EQ(idx->seek(sorted[i].first, false, found), ntx::Status::Ok) << i;
    ASSERT_TRUE(found) << i;
    ASSERT_EQ(idx->recno(), sorted[i].second) << i;
    std::string code = sorted[i].first.substr(0, 3);
    ASSERT_EQ(idx->seek(code, false, found), ntx::Status::Ok);
    auto first = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(code, 0u));
    ASSERT_EQ(idx->recno(), first->second) << code;
  }
}

TEST_F(NtxSeek, LastModeFindsLastMatchingKey) {
  bool found = false;
  ASSERT_EQ(idx->seek("AB", true, found), ntx::Status::Ok);
  EXPECT_TRUE(found);
  EXPECT_EQ(idx->key().substr(0, 3), "AB9");
  EXPECT_EQ(idx->recno(), 40u);
  // A value between keys: the last key before it, which does not match.
  ASSERT_EQ(idx->seek("AB45", true, found), ntx::Status::Ok);
  EXPECT_FALSE(found);
  EXPECT_EQ(idx->key().substr(0, 3), "AB4");
  // Before every key: nothing.
  EXPECT_EQ(idx->seek("0", true, found), ntx::Status::None);
}

TEST_F(NtxSeek, FindRecordAmongEqualKeys) {
  Entries eq;
  for (uint32_t r = 1; r <= 300; ++r) eq.emplace_back(codeKey("SAME", 1), r);
  auto e = build("equal", eq);
  ASSERT_TRUE(e);
  for (uint32_t r : {1u, 40u, 41u, 150u, 300u}) {
    ASSERT_EQ(e->findRecord(codeKey("SAME", 1), r), ntx::Status::Ok) << r;
    EXPECT_EQ(e->recno(), r);
  }
  EXPECT_EQ(e->findRecord(codeKey("SAME", 1), 301), ntx::Status::None);
  EXPECT_EQ(e->findRecord(codeKey("OTHER", 1), 5), ntx::Status::None);
}

TEST_F(NtxSeek, WalksBothWaysAndStepsFromAnyPosition) {
  EXPECT_EQ(walk(*idx), sorted);
  Entries back = walkBack(*idx);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, sorted);
  // From a found key, one step each way gives the neighbours.
  for (size_t i : {size_t(1), size_t(39), size_t(40), size_t(41), size_t(1639), size_t(2000), sorted.size() - 2}) {
    ASSERT_EQ(idx->findRecord(sorted[i].first, sorted[i].second), ntx::Status::Ok);
    ASSERT_EQ(idx->skipNext(), ntx::Status::Ok);
    EXPECT_EQ(idx->recno(), sorted[i + 1].second) << i;
    ASSERT_EQ(idx->skipPrev(), ntx::Status::Ok);
    ASSERT_EQ(idx->skipPrev(), ntx::Status::Ok);
    EXPECT_EQ(idx->recno(), sorted[i - 1].second) << i;
  }
  ASSERT_EQ(idx->goTop(), ntx::Status::Ok);
  EXPECT_EQ(idx->skipPrev(), ntx::Status::None);
  EXPECT_TRUE(idx->bof());
  ASSERT_EQ(idx->goBottom(), ntx::Status::Ok);
  EXPECT_EQ(idx->skipNext(), ntx::Status::None);
  EXPECT_TRUE(idx->eof());
}

TEST_F(NtxSeek, ReopenedFileSearchesAlike) {
  idx->close();
  idx.reset();
  ntx::OpenFailure why;
  std::string seenKey, seenFor = "unset";
  ntx::OpenOptions oo;
  oo.acceptTexts = [&](const std::string& k, const std::string& f) {
    seenKey = k;
    seenFor = f;
    return true;
  };
  auto r = ntx::Index::open(rt, "seek", oo, &why);
  ASSERT_TRUE(r);
  EXPECT_EQ(why, ntx::OpenFailure::None);
  EXPECT_EQ(seenKey, "KEY");
  EXPECT_EQ(seenFor, "");
  EXPECT_EQ(r->tagName(), "SEEK");
  EXPECT_EQ(r->keyDesc().length, 14);
  bool found = false;
  ASSERT_EQ(r->seek("HZ9", false, found), ntx::Status::Ok);
  EXPECT_TRUE(found);
  EXPECT_EQ(r->recno(), uint32_t(in.size() - 1));
  uint64_t count = 0;
  ASSERT_EQ(r->keyCount(count), ntx::Status::Ok);
  EXPECT_EQ(count, in.size());
}

TEST_F(NtxSeek, EmptyIndexHasNoKeys) {
  auto e = build("none", {}, 14);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->goTop(), ntx::Status::None);
  EXPECT_TRUE(e->bof() && e->eof());
  EXPECT_EQ(e->goBottom(), ntx::Status::None);
  bool found = true;
  EXPECT_EQ(e->seek("A", false, found), ntx::Status::None);
  EXPECT_FALSE(found);
}

TEST_F(NtxSeek, NonCharacterKeysCompareAtFullLength) {
  ntx::CreateOptions o;
  o.fileName = "num";
  o.keyText = "AMOUNT";
  o.key = {'N', 6, 0};
  auto b = ntx::Builder::start(rt, o);
  ASSERT_TRUE(b);
  const double values[] = {5, -20, 300, 0, -3};
  for (uint32_t r = 0; r < 5; ++r) b->add(ntx::keyFromNumber(values[r], 6, 0), r + 1);
  auto n = b->finish();
  ASSERT_TRUE(n);
  n->setKeyType('N');
  std::vector<uint32_t> order;
  for (auto s = n->goTop(); s == ntx::Status::Ok; s = n->skipNext()) order.push_back(n->recno());
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 5, 4, 1, 3}));
  bool found = false;
  ASSERT_EQ(n->seek(ntx::searchKey(Value(-3.0), n->keyDesc()), false, found), ntx::Status::Ok);
  EXPECT_TRUE(found);
  EXPECT_EQ(n->recno(), 5u);
  // A shorter value is smaller than every key beginning with it.
  ASSERT_EQ(n->seek("0000", false, found), ntx::Status::Ok);
  EXPECT_FALSE(found);
}

}  // namespace

namespace {

// An index of more than 2 MiB keeps its cached pages in a region of large
// pages, and the pages it grows by afterwards on the heap: every key must be
// found at its record wherever its page lives.
TEST_F(NtxTest, PagesInTheLargePageRegionAndBeyondItAreSeekedAlike) {
  auto key = [](uint32_t n) {
    char b[24];
    std::snprintf(b, sizeof b, "K%09u%09u", (n * 2654435761u) % 1000000007u, n);
    return std::string(b);
  };
  Entries in;
  for (uint32_t r = 1; r <= 70000; ++r) in.emplace_back(key(r), r);
  auto idx = build("large", in);
  ASSERT_TRUE(idx);
  auto seekAll = [&](uint32_t last) {
    for (uint32_t r = 1; r <= last; r += 7) {
      bool found = false;
      ASSERT_EQ(idx->seek(key(r), false, found), ntx::Status::Ok) << r;
      ASSERT_TRUE(found) << r;
      ASSERT_EQ(idx->recno(), r);
    }
  };
  seekAll(70000);
  const size_t regionSlots = idx->pager().cachedSlots();
  ASSERT_GT(regionSlots * ntx::kBlockSize, os::kLargePageBytes);
  for (uint32_t r = 70001; r <= 80000; ++r) ASSERT_EQ(idx->insert(key(r), r), ntx::Status::Ok);
  seekAll(80000);
  EXPECT_GT(idx->pager().cachedSlots(), regionSlots);
  EXPECT_TRUE(errors.reports.empty());
}

}  // namespace
