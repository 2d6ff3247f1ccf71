// The index reader on a damaged or hand-made index file over a fixed table
// of 40 records (fixtures.h). The input's first byte chooses how the table
// is opened (bit 0 shared, bit 1 read-only, bit 2 deleted records hidden,
// bit 3 a write pass, bit 4 soft seek, bits 5-6 the record blocks:
// chooseRecordBlocks); the next eight bytes are a key to seek; the rest is
// t.ntx, whose header names its own key expression.
// The order is walked both ways, sought (first and last match), and, in a
// write pass, changed: an appended record and a changed key are inserted,
// a deleted record stays in the order. Then the table is closed, opened
// again with the index and walked once more.
#include "fuzz/support/fixtures.h"
#include "fuzz/support/fuzz_runtime.h"
#include "fuzz/support/table_walk.h"
#include "storage/commands.h"
#include "storage/workarea.h"

namespace {
void useWithIndex(CoreRuntime& rt, bool shared, bool readOnly) {
  if (!DBUSEAREA(rt, false, "DBFNTX", "t", "", Value(shared), Value(readOnly))) return;
  ORDLISTADD(rt, Value("t"));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  const uint8_t how = in.byte();
  const std::string key(in.take(8));
  FuzzRuntime f;
  CoreRuntime& rt = f.rt;
  installStorage(rt);
  f.fs.put("t.dbf", indexFixtureTable());
  f.fs.put("t.ntx", std::string(in.rest()));
  rt.settings.set(SET_DELETED, Value(bool(how & 4)));
  rt.settings.set(SET_SOFTSEEK, Value(bool(how & 16)));
  chooseRecordBlocks(rt, how >> 5);
  const bool shared = how & 1, readOnly = how & 2;
  untilProgramEnd([&] {
    useWithIndex(rt, shared, readOnly);
    if (!USED(rt)) return;
    walkTable(rt, 60);
    for (const Value& k : {Value(key), Value(key.substr(0, 2)), Value(""), Value(double(how) - 40)}) {
      DBSEEK(rt, k);
      if (WorkArea* t = currentTable(rt)) readRecord(*t);
      DBSKIP(rt, 1);
      DBSEEK(rt, k, Value(), Value(true));
      DBSKIP(rt, -1);
    }
    if ((how & 8) && !readOnly) {
      if (DBAPPEND(rt)) fieldPut(rt, "FIELD", "CODE", Value(key));
      DBSEEK(rt, Value(key.substr(0, 3)));
      if (!DBEOF(rt)) fieldPut(rt, "FIELD", "CODE", Value("K000"));
      DBGOTO(rt, Value(5L));
      DBDELETE(rt);
      fieldPut(rt, "FIELD", "QTY", Value(double(how)));
      DBCOMMITALL(rt);
      walkTable(rt, 60);
    }
    DBCLOSEALL(rt);
    useWithIndex(rt, shared, true);
    walkTable(rt, 60);
    DBCLOSEALL(rt);
  });
  return 0;
}
