// The memo reader on a damaged or hand-made memo file. The input's first
// byte chooses how the table is opened (bit 0 shared, bit 1 read-only, bit 2
// a write pass); the next 42 bytes are the memo fields of the three records
// of a fixed table (per record NOTE, ten bytes of decimal block number, and
// SHORT, a four-byte binary one), and the rest is t.dbt. Every text is read
// (whole and by length) forwards and backwards; a write pass puts short and
// long texts, which rewrite in place or go to the end of the file as its
// header says.
//
// Beyond sanitizer findings it checks that the texts written land at the
// end of the file at the farthest: a damaged block number in a record or in
// the header never makes the file grow by more than those texts.
#include <cstdlib>

#include "fuzz/support/fixtures.h"
#include "fuzz/support/fuzz_runtime.h"
#include "fuzz/support/table_walk.h"
#include "storage/commands.h"
#include "storage/dbt_area.h"
#include "storage/workarea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  const uint8_t how = in.byte();
  std::string table = memoFixtureTable();
  for (int r = 0; r < kMemoRecords; ++r) {
    std::string_view fields = in.take(kMemoFieldBytes);
    table.replace(memoFieldsOffset(r), fields.size(), fields);
  }
  FuzzRuntime f;
  CoreRuntime& rt = f.rt;
  installStorage(rt);
  f.fs.put("t.dbf", std::move(table));
  const std::string memo(in.rest());
  f.fs.put("t.dbt", memo);
  const bool shared = how & 1, readOnly = how & 2;
  untilProgramEnd([&] {
    if (!DBUSEAREA(rt, false, "DBFNTX", "t", "", Value(shared), Value(readOnly))) return;
    walkTable(rt, 10);
    if ((how & 4) && !readOnly) {
      WorkArea* t = currentTable(rt);
      const int note = t->fieldPos("NOTE"), shortNote = t->fieldPos("SHORT");
      for (long rec = 1; rec <= kMemoRecords; ++rec) {
        DBGOTO(rt, Value(rec));
        t->putValue(note, Value(std::string(size_t(rec * 300 - 290), char('a' + rec))));
        t->putValue(shortNote, Value(std::string(size_t(rec * 255), 'z')));
      }
      t->putValue(note, Value(0L));  // a number into a memo field: refused
      DBCOMMITALL(rt);
      walkTable(rt, 10);
    }
    DBCLOSEALL(rt);
  });
  // Three records' texts take at most four blocks each, after the last
  // block of the file as it was.
  constexpr size_t kWritten = 3 * 4 * DbtArea::kBlockSize;
  if (f.fs.get("t.dbt").size() > memo.size() + DbtArea::kBlockSize + kWritten) std::abort();
  return 0;
}
