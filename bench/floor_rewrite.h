// The reference floor's pass over one target table: INDEKS of every live row
// rewritten from the mapping, the table read in blocks of about 1 MiB and each
// block that changed written back with one write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/floor_mapping.h"

namespace floorbench {

struct PassCounts {
  uint32_t rows = 0;       // records of the table
  uint32_t deleted = 0;    // passed over
  uint32_t found = 0;      // the seek found a mapping row
  uint32_t noCode = 0;     // found, but its new code begins with a blank
  uint32_t held = 0;       // found, but the row carries the duplicate mark
  uint32_t replaced = 0;   // INDEKS given the new code
  uint32_t blocksWritten = 0;
  bool hashed = false;     // the lookup went through the hash table
  uint32_t keysReordered = 0;  // see CodeLookup::keysReordered
};

// The lookups made so far, one per pair of target field widths: AS.DBF and
// DOW.DBF usually share one.
class Lookups {
 public:
  explicit Lookups(const Mapping& m) : m_(m) {}
  CodeLookup& forWidths(uint32_t magWidth, uint32_t indeksWidth) {
    auto& l = made_[{magWidth, indeksWidth}];
    if (!l) l = std::make_unique<CodeLookup>(m_, magWidth, indeksWidth);
    return *l;
  }

 private:
  const Mapping& m_;
  std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<CodeLookup>> made_;
};

// False with `why` when the table cannot be read or written or lacks
// character fields MAG and INDEKS. With `lines`, appends the console line
// the pass writes for each row it replaces or holds back: "zmieniam ", the
// code as stored (or, held back, the mapping row's INDEKS), " <- ", the new
// code in full, and for a held-back row "       NIE ZMIENIE".
bool rewriteTarget(const std::string& path, const Mapping& mapping, Lookups& lookups, PassCounts& counts,
                   std::string& why, std::vector<std::string>* lines = nullptr);

}  // namespace floorbench
