// The table reader on a damaged or hand-made table file: the input's first
// byte chooses how the table is opened (bit 0 shared, bit 1 read-only, bit 2
// deleted records hidden, bit 3 a write pass, bits 4-5 the record blocks:
// chooseRecordBlocks), the rest is t.dbf. A small valid memo file t.dbt
// stands beside it, so memo fields are read too.
// The table is walked, written when asked, closed, opened again and walked
// once more, so what a write pass left on a damaged file is read back.
#include "fuzz/support/fuzz_runtime.h"
#include "fuzz/support/table_walk.h"
#include "storage/commands.h"
#include "storage/dbt_area.h"

namespace {
std::string memoFile() {
  std::string m(DbtArea::kBlockSize, '\0');
  m[0] = 2;  // next free block
  m += "a memo text\x1A";
  m.resize(2 * DbtArea::kBlockSize, '\x1A');
  return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  const uint8_t how = in.byte();
  FuzzRuntime f;
  CoreRuntime& rt = f.rt;
  installStorage(rt);
  f.fs.put("t.dbf", std::string(in.rest()));
  f.fs.put("t.dbt", memoFile());
  rt.settings.set(SET_DELETED, Value(bool(how & 4)));
  chooseRecordBlocks(rt, how >> 4);
  const bool shared = how & 1, readOnly = how & 2;
  untilProgramEnd([&] {
    if (!DBUSEAREA(rt, false, "DBFNTX", "t", "", Value(shared), Value(readOnly))) return;
    walkTable(rt, 200);
    if ((how & 8) && !readOnly) writeTable(rt, how);
    DBCLOSEAREA(rt);
    if (DBUSEAREA(rt, false, "DBFNTX", "t", "", Value(shared), Value(true))) walkTable(rt, 200);
    DBCLOSEALL(rt);
  });
  return 0;
}
