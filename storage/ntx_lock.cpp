#include "storage/ntx_lock.h"

#include "core/core_runtime.h"
#include "storage/ntx_errors.h"
#include "storage/ntx_page_cache.h"

namespace ntx {

namespace {

constexpr uint64_t kPool = 65536;

uint64_t schemeBase(int scheme) {
  switch (scheme) {
    case 1: return 1000000000ull;
    case 2:
    case 4: return 4294901759ull;
    case 3: return 2147483646ull;
    case 5: return 0x7FFFFFFF00000001ull;
    default: return 0;
  }
}

}  // namespace

IndexLocks::IndexLocks(Pager& pager, int scheme)
    : pager_(pager), scheme_(scheme),
      rng_(uint32_t(pager.runtime().entropy.random())) {}

bool IndexLocks::acquire(bool exclusive) {
  if (!pager_.shared()) return true;
  CoreRuntime& rt = pager_.runtime();
  uint64_t base = schemeBase(scheme_);
  auto lockFailure = [&](int oscode) {
    rt.raise({.subsystem = "DBFNTX", .gencode = EG_LOCK, .subcode = 1038, .filename = pager_.fileName(),
              .oscode = oscode});
    return false;
  };
  if (base == 0) return lockFailure(os::OS_OK);
  bool pooled = scheme_ == 2 || scheme_ == 4;
  const uint64_t offset = exclusive || !pooled ? base : base + 1 + rng_() % kPool;
  const uint64_t length = exclusive && pooled ? kPool + 1 : 1;
  // The wait may end the program (a user break): nothing counts as held
  // until the lock is.
  if (FileStatus st = rt.files.lock(pager_.handle(), offset, length, exclusive, true); !st) {
    // A handle that cannot take the lock at all (a write lock on a
    // read-only file, say), or a wait given up while the program ends.
    return lockFailure(st.code());
  }
  heldOffset_ = offset;
  heldLength_ = length;
  if (!pager_.rereadHeader()) {
    rt.files.unlock(pager_.handle(), heldOffset_, heldLength_);
    heldLength_ = 0;
    reportCorruption(rt, pager_.fileName());
    return false;
  }
  return true;
}

void IndexLocks::releaseOuter() {
  if (pager_.shared() && heldLength_ != 0) {
    pager_.runtime().files.unlock(pager_.handle(), heldOffset_, heldLength_);
    heldLength_ = 0;
  }
}

bool IndexLocks::readLock() {
  if (readers_ == 0 && writers_ == 0 && !acquire(false)) return false;
  ++readers_;
  return true;
}

void IndexLocks::readUnlock() {
  if (readers_ <= 0) fatalError(pager_.runtime(), "index read lock released but not held");
  if (--readers_ == 0 && writers_ == 0) releaseOuter();
}

bool IndexLocks::writeLock() {
  if (readers_ > 0 && writers_ == 0)
    fatalError(pager_.runtime(), "index write lock requested under a read lock");
  if (writers_ == 0 && !acquire(true)) return false;
  ++writers_;
  return true;
}

bool IndexLocks::writeUnlock() {
  if (writers_ <= 0) fatalError(pager_.runtime(), "index write lock released but not held");
  // The lock is given up before a failed write is reported: the report may
  // end the program, and the counts must still match what is held.
  int oscode = 0;
  bool ok = pager_.writeChanged(oscode);
  if (--writers_ == 0 && readers_ == 0) releaseOuter();
  if (!ok) reportWriteError(pager_.runtime(), pager_.fileName(), oscode);
  return ok;
}

void IndexLocks::writeUnlockWithheld() noexcept {
  try {
    WithheldReports withheld(pager_.runtime());
    writeUnlock();
  } catch (...) {
    // Only an allocation fails here (reports are withheld); the counts
    // were already brought back.
  }
}

}  // namespace ntx
