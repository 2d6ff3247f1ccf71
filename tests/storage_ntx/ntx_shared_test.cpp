// Shared index files: lock positions per scheme and noticing changes made
// through another open of the same file.
#include "ntx_fixture.h"

namespace {

class NtxShared : public NtxTest {
 protected:
  void SetUp() override {
    Entries in;
    for (uint32_t r = 1; r <= 400; ++r) in.emplace_back(codeKey("S", r), r);
    auto idx = build("shared", in);
    ASSERT_TRUE(idx);
  }
  // Each call gives a separate open with its own handle and cache, so two of them in one process
  // act like two programs.
  std::unique_ptr<ntx::Index> openShared(int scheme = 1) {
    ntx::OpenOptions o;
    o.shared = true;
    o.lockScheme = scheme;
    return ntx::Index::open(rt, "shared", o);
  }
  // Whether another open of the file could take this range now.
  bool freeRange(ntx::Index& other, uint64_t offset, uint64_t length, bool exclusive) {
    // Probes through the other open's handle and unlocks at once, so that no probe disturbs the
    // next.
    int h = other.pager().handle();
    if (!rt.files.lock(h, offset, length, exclusive, false)) return false;
    rt.files.unlock(h, offset, length);
    return true;
  }
};

TEST_F(NtxShared, LockPositionsOfTheSchemes) {
  // `base` is the first locked byte. In schemes 2 and 4 the range ends before 4294901759 + 65537 =
  // 4294967296, so its last byte is 4294967295, the largest 32-bit offset.
  struct Case {
    int scheme;
    uint64_t base;
    uint64_t writeLength;
  } cases[] = {{1, 1000000000ull, 1}, {2, 4294901759ull, 65537}, {3, 2147483646ull, 1},
               {4, 4294901759ull, 65537}, {5, 0x7FFFFFFF00000001ull, 1}};
  for (auto c : cases) {
    auto a = openShared(c.scheme), b = openShared(c.scheme);
    ASSERT_TRUE(a && b) << c.scheme;
    {
      auto w = a->writeLock();
      ASSERT_TRUE(w);
      // The first and last bytes must be taken and the bytes just outside free, which fixes both
      // ends of the range.
      EXPECT_FALSE(freeRange(*b, c.base, 1, false)) << c.scheme;
      EXPECT_FALSE(freeRange(*b, c.base + c.writeLength - 1, 1, false)) << c.scheme;
      EXPECT_TRUE(freeRange(*b, c.base + c.writeLength, 1, true)) << c.scheme;
      EXPECT_TRUE(freeRange(*b, c.base - 1, 1, true)) << c.scheme;
    }
    // `w` has gone out of scope, which must release the whole range.
    EXPECT_TRUE(freeRange(*b, c.base, c.writeLength, true)) << c.scheme;
    {
      auto r = a->readLock();
      ASSERT_TRUE(r);
      // A read lock keeps writers out and lets readers in.
      EXPECT_FALSE(freeRange(*b, c.base, c.writeLength, true)) << c.scheme;
      auto r2 = b->readLock();
      EXPECT_TRUE(r2) << c.scheme;
    }
  }
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(NtxShared, ChangesThroughAnotherOpenAreSeen) {
  auto a = openShared(), b = openShared();
  ASSERT_TRUE(a && b);
  Entries before = walk(*b);  // b's cache now holds the tree
  ASSERT_EQ(before.size(), 400u);
  // Codes starting with A sort before the S keys; 400 + 80 - 1 leaves 479.
  for (uint32_t r = 401; r <= 480; ++r) ASSERT_EQ(a->insert(codeKey("A", r), r), ntx::Status::Ok);
  ASSERT_EQ(a->remove(codeKey("S", 7), 7), ntx::Status::Ok);
  Entries after = walk(*b);
  EXPECT_EQ(after, walk(*a));
  EXPECT_EQ(after.size(), 479u);
  bool found = false;
  ASSERT_EQ(b->seek("A", false, found), ntx::Status::Ok);
  EXPECT_TRUE(found);
  // And b's changes are seen by a, with pages appended after a's.
  for (uint32_t r = 481; r <= 560; ++r) ASSERT_EQ(b->insert(codeKey("B", r), r), ntx::Status::Ok);
  EXPECT_EQ(walk(*a), walk(*b));
  // Both opens are closed first because the checker reads the file itself. 479 + 80 gives the 559
  // keys.
  a->close();
  b->close();
  NtxCheck c = checkNtx(dir.path() + "/shared.ntx");
  EXPECT_TRUE(c.ok()) << c.report();
  EXPECT_EQ(c.keys.size(), 559u);
}

TEST_F(NtxShared, SchemeOutsideTheRangeIsALockFailure) {
  // The open succeeds even with this scheme number; the failure comes when goTop needs its lock.
  auto a = openShared(9);
  ASSERT_TRUE(a);
  errors.script = {ErrorAction::Default};
  EXPECT_EQ(a->goTop(), ntx::Status::Failed);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].gencode, 41);
  EXPECT_EQ(errors.reports[0].subcode, 1038);
}

}  // namespace
