/*
 * Rewrites INDEKS in a target table in place. Field offsets and widths come from the table's own
 * header, and the widths pick the lookup that matches raw field bytes against the mapping. Blocks
 * are then read, patched in memory and written back to the position they came from. Each row ends
 * in one outcome: deleted, not found, no code, held or replaced.
 */
#include "bench/floor_rewrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/block_file.h"

namespace floorbench {

bool rewriteTarget(const std::string& path, const Mapping& mapping, Lookups& lookups, PassCounts& counts,
                   std::string& why, std::vector<std::string>* lines) {
  DbfLayout layout;
  if (!readDbfLayout(path, layout, why)) return false;
  const DbfField* mag = layout.field("MAG");
  const DbfField* indeks = layout.field("INDEKS");
  if (!mag || !indeks || mag->type != 'C' || indeks->type != 'C')
    return why = path + ": no character fields MAG and INDEKS", false;
  BlockFile file;
  if (!file.open(path, true)) return why = "cannot open " + path + " for writing", false;

  CodeLookup& lookup = lookups.forWidths(mag->length, indeks->length);
  counts.hashed = lookup.hashed();
  counts.keysReordered = lookup.keysReordered();
  counts.rows = layout.count;
  const uint32_t recLen = layout.recordLength, width = indeks->length;
  // The two code widths may differ. With a field of 5 and a new code of 8, 5 bytes are copied and
  // the rest is cut; with 10 and 8, 8 are copied and 2 blanked.
  const uint32_t newWidth = mapping.newIndeks().length, copied = std::min(width, newWidth);
  const uint32_t per = recordsPerBlock(recLen);
  std::vector<uint8_t> block(size_t(per) * recLen);

  for (uint32_t first = 1; first <= layout.count; first += per) {
    // The last block may be short: 2500 rows at 1000 per block give a third block with first =
    // 2001 and n = 500.
    const uint32_t n = std::min(per, layout.count - first + 1);
    const size_t bytes = size_t(n) * recLen;
    const uint64_t pos = layout.recordOffset(first);
    if (!file.readAt(pos, block.data(), bytes)) return why = "cannot read " + path, false;
    bool dirty = false;
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* rec = block.data() + size_t(i) * recLen;
      if (deletedMark(rec[0])) {
        ++counts.deleted;
        continue;
      }
      CodeLookup::Found hit = lookup.find(rec + mag->offset, rec + indeks->offset);
      if (hit.row == 0) continue;
      ++counts.found;
      const uint8_t* code = hit.code;
      // Tested before the duplicate mark, so a marked row with a blank code counts as noCode and
      // adds no console line.
      if (code[0] == ' ') {
        ++counts.noCode;
        continue;
      }
      auto text = [](const uint8_t* p, uint32_t n) { return std::string(reinterpret_cast<const char*>(p), n); };
      if (mapping.marked(hit.row)) {
        ++counts.held;
        if (lines)
          lines->push_back("zmieniam " + text(mapping.oldCode(hit.row), mapping.indeks().length) + " <- " +
                           text(code, newWidth) + "       NIE ZMIENIE");
        continue;
      }
      ++counts.replaced;
      uint8_t* field = rec + indeks->offset;
      // Comparing first keeps dirty false when the field already holds the code, so an unchanged
      // block is not written, though its rows still count as replaced.
      if (std::memcmp(field, code, copied) != 0) {
        std::memcpy(field, code, copied);
        dirty = true;
      }
      for (uint32_t k = copied; k < width; ++k) {
        if (field[k] != ' ') {
          field[k] = ' ';
          dirty = true;
        }
      }
      if (lines) lines->push_back("zmieniam " + text(field, width) + " <- " + text(code, newWidth));
    }
    if (dirty) {
      if (!file.writeAt(pos, block.data(), bytes)) return why = "cannot write " + path, false;
      ++counts.blocksWritten;
    }
  }
  if (!file.close()) return why = "cannot write " + path, false;
  return true;
}

}  // namespace floorbench
