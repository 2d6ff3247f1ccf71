// mapkod-floor [--stats] [DIR]
//
// The reference floor: the least work that gives the job's result. It reads
// the mapping table MAPKOD.DBF whole, sets the duplicate marks the report
// would set (SWW, so MAPKOD.DBF comes out byte-identical too), and rewrites
// INDEKS of AS.DBF and then DOW.DBF (each only when present) from a hash table
// of the mapping, reading 1 MiB blocks and writing each changed block once.
// It writes no report, no index file and no screen lines; the benchmark takes
// its time as the floor the whole job is measured against, and the oracle
// test compares its tables byte for byte with the job's.
//
// --stats prints what it found (marks, rows replaced, held back, ...), one
// "name value" pair per line.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/floor_mapping.h"
#include "bench/floor_rewrite.h"

using namespace floorbench;

namespace {

void print(const char* table, const PassCounts& c) {
  std::printf("%s.rows %u\n%s.deleted %u\n%s.found %u\n%s.no_code %u\n%s.held %u\n%s.replaced %u\n"
              "%s.blocks_written %u\n%s.hashed %d\n%s.keys_reordered %u\n",
              table, c.rows, table, c.deleted, table, c.found, table, c.noCode, table, c.held, table, c.replaced,
              table, c.blocksWritten, table, int(c.hashed), table, c.keysReordered);
}

}  // namespace

int main(int argc, char** argv) {
  bool stats = false;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--stats")) {
      stats = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: mapkod-floor [--stats] [DIR]\n");
      return 2;
    } else {
      dir = argv[i];
    }
  }
  std::string mappingPath = findFileNoCase(dir, "MAPKOD.DBF");
  if (mappingPath.empty()) {
    std::printf("Brak pliku mapkod.dbf\n");
    return 0;
  }
  std::string why;
  Mapping mapping;
  if (!mapping.load(mappingPath, why)) {
    std::fprintf(stderr, "mapkod-floor: %s\n", why.c_str());
    return 1;
  }
  uint32_t marks = mapping.markDuplicates();
  if (!mapping.save(why)) {
    std::fprintf(stderr, "mapkod-floor: %s\n", why.c_str());
    return 1;
  }
  if (stats) {
    uint32_t deleted = 0;
    for (uint32_t r = 1; r <= mapping.count(); ++r) deleted += mapping.deleted(r);
    std::printf("mapping.rows %u\nmapping.deleted %u\nmapping.marked %u\nmapping.blocks_written %u\n"
                "mapping.groups_reordered %u\nmapping.first_marked %d\n",
                mapping.count(), deleted, marks, mapping.blocksWritten(), mapping.groupsReordered(),
                int(mapping.firstMarked()));
  }
  Lookups lookups(mapping);
  for (const char* table : {"AS", "DOW"}) {
    std::string path = findFileNoCase(dir, std::string(table) + ".DBF");
    if (path.empty()) continue;
    PassCounts counts;
    if (!rewriteTarget(path, mapping, lookups, counts, why)) {
      std::fprintf(stderr, "mapkod-floor: %s\n", why.c_str());
      return 1;
    }
    if (stats) print(table, counts);
  }
  return 0;
}
