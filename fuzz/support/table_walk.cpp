/*
 * Drives the current area's table through the engine's commands, reading or changing it within
 * fixed bounds. Both walks and the jumps share one record reader, and a free area makes walking
 * and writing return at once.
 */
#include "fuzz/support/table_walk.h"

#include <cstdlib>
#include <string>

#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/workarea.h"

WorkArea* currentTable(CoreRuntime& rt) { return workAreas(rt).cur(); }

void readRecord(WorkArea& t) {
  // Field numbers start at 1.
  for (size_t i = 1; i <= t.fieldCount(); ++i) {
    Value v;
    if (t.getValue(int(i), v) && t.field(i).type == 'C' && v.str().size() != t.field(i).length) std::abort();
    uint32_t len = 0;
    t.getValueLength(int(i), len);
  }
  bool del = false;
  t.deleted(del);
}

void chooseRecordBlocks(CoreRuntime& rt, unsigned choice) {
  static constexpr size_t kBatch[] = {0, 1, 64, 640};
  const size_t batch = kBatch[choice & 3];
  // Choice 2, for example, gives the limits {128, 64}; choice 0 leaves the engine's own. Set this
  // before opening the table.
  if (batch != 0) workAreas(rt).blockLimits = {2 * batch, batch};
}

void walkTable(CoreRuntime& rt, int maxSteps) {
  WorkArea* t = currentTable(rt);
  if (!t) return;
  RECCOUNT(rt);
  DBGOTOP(rt);
  for (int n = 0; n < maxSteps && !DBEOF(rt); ++n) {
    readRecord(*t);
    DBSKIP(rt, 1);
  }
  DBGOBOTTOM(rt);
  for (int n = 0; n < maxSteps && !DBBOF(rt); ++n) {
    readRecord(*t);
    DBSKIP(rt, -1);
  }
  const long count = RECCOUNT(rt);
  // Zero and count + 1 lie just outside the table; the last is the largest signed 32-bit number.
  for (long rec : {0L, 1L, count, count + 1, 0x7FFFFFFFL}) {
    DBGOTO(rt, Value(rec));
    readRecord(*t);
    RECNO(rt);
  }
  DBSKIP(rt, 3);
  DBSKIP(rt, -5);
}

void writeTable(CoreRuntime& rt, unsigned seed) {
  WorkArea* t = currentTable(rt);
  if (!t) return;
  auto valueFor = [seed](const FieldInfo& f) -> Value {
    switch (f.type) {
      case 'N': case 'I': case 'B': return Value(double(seed % 1000) - 3.25);
      // Only leap years have this day: seed 4 gives 29 February 2004, seed 5 asks for a date that
      // does not exist.
      case 'D': return Value(Date::fromYmd(2000 + int(seed % 30), 2, 29));
      case 'L': return Value(seed % 2 == 0);
      case 'M': return Value(std::string(seed % 700, 'x'));
      default: return Value(std::string(seed % 12, 'A' + char(seed % 26)));
    }
  };
  if (DBAPPEND(rt)) {
    for (size_t i = 1; i <= t->fieldCount(); ++i) t->putValue(int(i), valueFor(t->field(i)));
    DBDELETE(rt);
    DBRECALL(rt);
  }
  DBGOTO(rt, Value(1L));
  // Record 1 may be missing if the append failed on an empty table, hence the end-of-file test.
  if (!DBEOF(rt) && t->fieldCount()) t->putValue(1, valueFor(t->field(1)));
  DBCOMMITALL(rt);
}
