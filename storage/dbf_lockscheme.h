// Where a shared table's byte-range locks lie in its ".dbf" file.
//
// Other programs sharing a table respect these positions and expect us to,
// so they are fixed per lock scheme. Every range lies far beyond any real
// data, so a lock never covers bytes anyone reads. All table locks are
// exclusive; P is the base position of the scheme:
//
//   scheme               P                  file lock                 record n             header
//   1 (default), 2       1,000,000,000      P+1, 1,000,000,000 bytes  P+n                  P
//   3, flag bit 0 clear  1,073,741,824      P+1, 1,073,741,821 bytes  P+hdrlen+(n-1)*reclen P
//   3, flag bit 0 set    2,147,483,646      P-134,217,727, as long    P-n                  P
//   4                    4,000,000,000      P+1, 294,967,295 bytes    P+n                  P
//   5                    2^63-2^32+1        P+1, 2,147,483,646 bytes  P+n                  P
//
// (flag bit 0 is bit 0 of header byte 28, kept by the table as `structural`.)
// Records, the file and the header are each one range, so a record lock is
// refused while another open holds the file lock, and the header lock, which
// serialises appends and header writes, never conflicts with either.
//
// "Far beyond" holds only while the table stays below the lowest lock
// position (`lowestLock()`: 1,000,000,000 bytes under schemes 1 and 2). A
// larger shared table would lock its own records, which Windows' mandatory
// locks then keep from every other open: the table driver refuses to share
// such a table, and to append a record that would reach the locks.
#pragma once

#include <algorithm>
#include <cstdint>

namespace dbf {

struct LockRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// The layout of one table's locks; `valid()` is false for a scheme outside
// 1-5, which takes no locks at all.
class LockScheme {
 public:
  LockScheme(int scheme, bool flagBit0, uint16_t headerLength, uint16_t recordLength)
      : scheme_(scheme), flag_(flagBit0), hdrLen_(headerLength), recLen_(recordLength) {}

  bool valid() const { return scheme_ >= 1 && scheme_ <= 5; }

  uint64_t base() const {
    switch (scheme_) {
      case 1:
      case 2: return 1000000000ull;
      case 3: return flag_ ? 2147483646ull : 1073741824ull;
      case 4: return 4000000000ull;
      case 5: return 0x7FFFFFFF00000001ull;
      default: return 0;
    }
  }

  LockRange file() const {
    uint64_t p = base();
    switch (scheme_) {
      case 1:
      case 2: return {p + 1, 1000000000ull};
      case 3: return flag_ ? LockRange{p - 134217727ull, 134217727ull} : LockRange{p + 1, 1073741821ull};
      case 4: return {p + 1, 294967295ull};
      case 5: return {p + 1, 2147483646ull};
      default: return {};
    }
  }

  LockRange record(uint32_t n) const {
    uint64_t p = base();
    if (scheme_ == 3)
      return flag_ ? LockRange{p - n, 1} : LockRange{p + hdrLen_ + uint64_t(n - 1) * recLen_, 1};
    return {p + n, 1};
  }

  LockRange header() const { return {base(), 1}; }

  // The lowest byte any lock of the scheme may cover; a table's bytes must
  // all lie below it. (Scheme 3 with flag bit 0 locks downwards from P.)
  uint64_t lowestLock() const { return std::min(base(), file().offset); }

 private:
  int scheme_;
  bool flag_;
  uint16_t hdrLen_;
  uint16_t recLen_;
};

}  // namespace dbf
