// The read and write locks of one index file.
//
// Every tree read runs under the read lock and every tree change under the
// write lock. Both nest; only the outermost lock touches the file, and on an
// exclusive file (the only kind this system opens) none ever does. On a
// shared file the outermost lock takes a byte-range lock at the scheme's
// position, waiting until it is granted, and re-reads bytes 0-11 of the
// header so that changes by other programs are noticed:
//
//   scheme  base                    read lock (shared)          write lock (exclusive)
//   1       1,000,000,000           1 byte at base              1 byte at base
//   2, 4    4,294,901,759           1 byte at base + 1..65,536  base .. base + 65,536
//   3       2,147,483,646           1 byte at base              1 byte at base
//   5       2^63 - 2^32 + 1         1 byte at base              1 byte at base
//
// Every write-lock release, nested or not, first writes the changed pages
// and the short header (Pager::flush). Asking for the write lock under a read
// lock, or releasing a lock not held, is a fault of the caller and ends the
// program.
#pragma once

#include <cstdint>
#include <random>

namespace ntx {

class Pager;

class IndexLocks {
 public:
  // `scheme` is the table's lock scheme, 1..5 (others fail on shared files).
  IndexLocks(Pager& pager, int scheme);

  void setScheme(int scheme) { scheme_ = scheme; }
  int scheme() const { return scheme_; }

  // False after a report: 41/1038 for a scheme outside 1-5 or a lock the
  // system refuses outright, 32/1012 when the header cannot be re-read (the
  // byte lock is released again).
  bool readLock();
  void readUnlock();
  bool writeLock();
  // Writes the changed pages first; false when that write failed (reported,
  // after the lock was given up).
  bool writeUnlock();
  // The same for a destructor, the last resort when the explicit release was
  // skipped (a report ended the program meanwhile): a failed write goes to
  // error.log, nothing is raised or thrown.
  void writeUnlockWithheld() noexcept;

  int writers() const { return writers_; }

 private:
  bool acquire(bool exclusive);
  void releaseOuter();

  Pager& pager_;
  int scheme_;
  int readers_ = 0;
  int writers_ = 0;
  uint64_t heldOffset_ = 0;
  uint64_t heldLength_ = 0;
  std::minstd_rand rng_;
};

}  // namespace ntx
