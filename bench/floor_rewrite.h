// The reference floor's pass over one target table: INDEKS of every live row
// rewritten from the mapping, the table read in blocks of about 1 MiB and each
// block that changed written back with one write.
#pragma once

#include <cstdint>
#include <string>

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

// False with `why` when the table cannot be read or written or lacks
// character fields MAG and INDEKS.
bool rewriteTarget(const std::string& path, const Mapping& mapping, PassCounts& counts, std::string& why);

}  // namespace floorbench
