// Key changes: inserts with splits, deletes with joins and sharing, the free
// list, and a randomized comparison against an in-memory model.
#include <map>
#include <random>
#include <set>

#include "ntx_fixture.h"

namespace {

class NtxChange : public NtxTest {
 protected:
  NtxCheck check(ntx::Index& idx) { return checkNtx(dir.path() + "/" + idx.fileName()); }
  static Entries modelKeys(const std::multimap<std::string, uint32_t>& m) {
    return Entries(m.begin(), m.end());
  }
};

TEST_F(NtxChange, NonUniqueInsertGoesAfterTheLastEqualKey) {
  auto idx = build("ins", {{"K", 5}, {"K", 9}}, 1);
  ASSERT_TRUE(idx);
  ASSERT_EQ(idx->insert("K", 2), ntx::Status::Ok);
  ASSERT_EQ(idx->insert("A", 7), ntx::Status::Ok);
  EXPECT_EQ(walk(*idx), (Entries{{"A", 7}, {"K", 5}, {"K", 9}, {"K", 2}}));
}

TEST_F(NtxChange, GrowingFromEmptySplitsAndRaisesTheRoot) {
  auto idx = build("grow", {}, 14);
  ASSERT_TRUE(idx);
  Entries want;
  for (uint32_t r = 1; r <= 3000; ++r) {
    std::string k = codeKey("G" + std::to_string((r * 7919) % 3001), r);
    ASSERT_EQ(idx->insert(k, r), ntx::Status::Ok);
    want.emplace_back(k, r);
  }
  std::sort(want.begin(), want.end());
  NtxCheck c = check(*idx);
  ASSERT_TRUE(c.ok()) << c.report();
  EXPECT_EQ(c.keys, want);
  EXPECT_EQ(c.depth, 3);
  // Every change rewrote only the short header: the counter counts them.
  std::string f = dir.read("grow.ntx");
  EXPECT_GT(le::get16(reinterpret_cast<const uint8_t*>(f.data()) + 2), 1);
}

TEST_F(NtxChange, DeletingEverythingLeavesAnEmptyRootAndAFreeList) {
  Entries in;
  for (uint32_t r = 1; r <= 2500; ++r) in.emplace_back(codeKey("D", r), r);
  auto idx = build("del", in);
  ASSERT_TRUE(idx);
  // Delete in an order that hits inner keys, joins and sharing.
  std::vector<uint32_t> order(in.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (size_t n = 0; n < order.size(); ++n) {
    auto& e = in[order[n]];
    ASSERT_EQ(idx->remove(e.first, e.second), ntx::Status::Ok) << n;
    if (n % 250 == 0) {
      NtxCheck c = check(*idx);
      ASSERT_TRUE(c.ok()) << n << "\n" << c.report();
    }
  }
  NtxCheck c = check(*idx);
  ASSERT_TRUE(c.ok()) << c.report();
  EXPECT_TRUE(c.keys.empty());
  EXPECT_EQ(c.treePages, 1u);
  EXPECT_GT(c.freePages, 50u);
  // The freed pages come back before the file grows.
  auto size = dir.read("del.ntx").size();
  for (uint32_t r = 1; r <= 500; ++r) ASSERT_EQ(idx->insert(codeKey("N", r), r), ntx::Status::Ok);
  EXPECT_EQ(dir.read("del.ntx").size(), size);
  c = check(*idx);
  EXPECT_TRUE(c.ok()) << c.report();
}

TEST_F(NtxChange, RemoveReportsAMissingKeyToTheCaller) {
  auto idx = build("miss", {{"A", 1}, {"B", 2}}, 1);
  ASSERT_TRUE(idx);
  EXPECT_EQ(idx->remove("A", 2), ntx::Status::None);
  EXPECT_EQ(idx->remove("C", 1), ntx::Status::None);
  EXPECT_EQ(walk(*idx), (Entries{{"A", 1}, {"B", 2}}));
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(NtxChange, LocksNestAndMisuseEndsTheProgram) {
  auto idx = build("lock", {{"A", 1}}, 1);
  ASSERT_TRUE(idx);
  {
    auto w = idx->writeLock();
    ASSERT_TRUE(w);
    ASSERT_EQ(idx->remove("A", 1), ntx::Status::Ok);
    ASSERT_EQ(idx->insert("B", 1), ntx::Status::Ok);
    EXPECT_EQ(idx->locks().writers(), 1);
    // Every release writes the changed pages, nested ones too.
    NtxCheck c = check(*idx);
    ASSERT_TRUE(c.ok()) << c.report();
    EXPECT_EQ(c.keys, (Entries{{"B", 1}}));
  }
  EXPECT_EQ(idx->locks().writers(), 0);
  {
    auto r = idx->readLock();
    EXPECT_THROW(idx->insert("C", 2), ProgramEnd);
  }
  EXPECT_THROW(idx->locks().readUnlock(), ProgramEnd);
  EXPECT_THROW(idx->locks().writeUnlock(), ProgramEnd);
}

TEST_F(NtxChange, RandomChangesMatchAMultimap) {
  std::mt19937 rng(20240601);
  Entries start;
  std::multimap<std::string, uint32_t> model;
  uint32_t nextRec = 1;
  auto randomKey = [&] { return codeKey("R" + std::to_string(rng() % 400), rng() % 3); };
  for (; nextRec <= 1500; ++nextRec) {
    std::string k = randomKey();
    start.emplace_back(k, nextRec);
    model.emplace(k, nextRec);
  }
  // Keys equal to each other in record order, as the stable build leaves them.
  auto idx = build("random", start);
  ASSERT_TRUE(idx);
  std::vector<std::pair<std::string, uint32_t>> live(start);
  std::set<int> depths;
  for (int batch = 0; batch < 40; ++batch) {
    // The tree grows for the first half of the batches and shrinks in the
    // second, so that roots split and collapse.
    const bool growing = batch < 20;
    for (int op = 0; op < 150; ++op) {
      int what = int(rng() % 10);
      if (what < (growing ? 4 : 1) || live.empty()) {  // insert a new record's key
        std::string k = randomKey();
        ASSERT_EQ(idx->insert(k, nextRec), ntx::Status::Ok);
        model.emplace(k, nextRec);
        live.emplace_back(k, nextRec++);
      } else if (what < (growing ? 7 : 8)) {  // delete a record's key
        size_t i = rng() % live.size();
        auto [k, r] = live[i];
        ASSERT_EQ(idx->remove(k, r), ntx::Status::Ok);
        auto range = model.equal_range(k);
        for (auto it = range.first; it != range.second; ++it)
          if (it->second == r) {
            model.erase(it);
            break;
          }
        live[i] = live.back();
        live.pop_back();
      } else {  // change a record's key: delete and insert under one lock
        size_t i = rng() % live.size();
        auto [k, r] = live[i];
        std::string nk = randomKey();
        auto w = idx->writeLock();
        ASSERT_EQ(idx->remove(k, r), ntx::Status::Ok);
        ASSERT_EQ(idx->insert(nk, r), ntx::Status::Ok);
        auto range = model.equal_range(k);
        for (auto it = range.first; it != range.second; ++it)
          if (it->second == r) {
            model.erase(it);
            break;
          }
        model.emplace(nk, r);
        live[i].first = nk;
      }
    }
    // Equal keys keep insertion order in both the multimap and the index,
    // except that the build ordered the first ones by record number, which
    // is also their insertion order.
    NtxCheck c = check(*idx);
    ASSERT_TRUE(c.ok()) << "batch " << batch << "\n" << c.report();
    ASSERT_EQ(c.keys, modelKeys(model)) << "batch " << batch;
    ASSERT_EQ(walk(*idx), c.keys);
    depths.insert(c.depth);
    if (batch % 10 == 0) {
      Entries back = walkBack(*idx);
      std::reverse(back.begin(), back.end());
      ASSERT_EQ(back, c.keys);
    }
    if (batch == 20) {
      // Reopen from the file halfway.
      idx.reset();
      idx = ntx::Index::open(rt, "random", {});
      ASSERT_TRUE(idx);
    }
  }
  EXPECT_TRUE(errors.reports.empty());
  // The tree grew to three levels and shrank back to a lone root leaf.
  EXPECT_TRUE(depths.count(3) && depths.count(1));
}

}  // namespace
