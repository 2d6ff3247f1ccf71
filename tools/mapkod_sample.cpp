// mapkod-sample DIR [--mapping N] [--as N] [--dow N] [--seed N]
//
// Without sizes: writes the small hand-made sample data set into DIR.
// With any size: writes large generated tables of those sizes (a table whose
// size is not given is still written, with the default size).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "runtime/runtime.h"
#include "storage/commands.h"
#include "tools/sample_data.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: mapkod-sample DIR [--mapping N] [--as N] [--dow N] [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return usage();
  std::string dir = argv[1];
  LargeSample sizes;
  bool large = false;
  // Options come in pairs: a name and its number.
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    char* end = nullptr;
    long v = std::strtol(argv[i + 1], &end, 10);
    if (*end != '\0' || v < 0) return usage();
    if (!std::strcmp(argv[i], "--mapping")) sizes.mapping = v, large = true;
    else if (!std::strcmp(argv[i], "--as")) sizes.as = v, large = true;
    else if (!std::strcmp(argv[i], "--dow")) sizes.dow = v, large = true;
    else if (!std::strcmp(argv[i], "--seed")) sizes.seed = uint32_t(v);
    else return usage();
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "mapkod-sample: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  try {
    Runtime rt;
    installStorage(rt);
    bool ok = large ? writeLargeSample(rt, dir, sizes) : writeSmallSample(rt, dir);
    if (!ok) {
      std::fprintf(stderr, "mapkod-sample: could not write the tables in %s\n", dir.c_str());
      return 1;
    }
  } catch (const ProgramEnd& e) {
    return e.code ? e.code : 1;
  }
  return 0;
}
