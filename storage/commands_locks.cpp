// Table commands for appending, deletion marks and locks.
#include "storage/areas.h"
#include "storage/command_support.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"

using dbcmd::need;

namespace {

bool lockWith(CoreRuntime& rt, const char* command, LockMethod method, const Value& rec) {
  WorkArea* t = need(rt, command);
  if (!t) return false;
  uint32_t n = 0;
  // The bound keeps the conversion to uint32_t defined: 4294967294 is the highest record accepted,
  // and 7.9 means record 7. With nil, n stays 0 for the current record; anything else is refused
  // without a report.
  if (rec.isNumber() && rec.num() >= 1 && rec.num() < 4294967295.0) n = uint32_t(rec.num());
  else if (!rec.isNil()) return false;
  bool held = false;
  // The call must succeed and the lock must be held; a refused lock alone gives false.
  return t->lock(method, n, held) && held;
}

}  // namespace

bool DBAPPEND(CoreRuntime& rt, bool releaseLocks) {
  WorkArea* t = need(rt, "DBAPPEND");
  if (!t) return false;
  // Cleared first, so that the flag afterwards speaks of this append.
  rt.netErr = false;
  return t->append(releaseLocks);
}

void DBDELETE(CoreRuntime& rt) {
  if (WorkArea* t = need(rt, "DBDELETE")) t->deleteRecord();
}

void DBRECALL(CoreRuntime& rt) {
  if (WorkArea* t = need(rt, "DBRECALL")) t->recall();
}

bool DBRLOCK(CoreRuntime& rt, const Value& rec) {
  return lockWith(rt, "DBRLOCK", LockMethod::RecordKeep, rec);
}

bool RLOCK(CoreRuntime& rt) { return lockWith(rt, "RLOCK", LockMethod::Record, Value()); }

bool FLOCK(CoreRuntime& rt) { return lockWith(rt, "FLOCK", LockMethod::File, Value()); }

void DBRUNLOCK(CoreRuntime& rt, const Value& rec) {
  WorkArea* t = need(rt, "DBRUNLOCK");
  if (!t) return;
  if (rec.isNil()) {
    // Record 0 stands for every lock of the table. A number out of range or another type releases
    // nothing.
    t->unlock(0);
  } else if (rec.isNumber() && rec.num() >= 1 && rec.num() < 4294967295.0) {
    t->unlock(uint32_t(rec.num()));
  }
}

void DBUNLOCK(CoreRuntime& rt) {
  if (WorkArea* t = need(rt, "DBUNLOCK")) t->unlock(0);
}

std::vector<long> DBRLOCKLIST(CoreRuntime& rt) {
  std::vector<long> out;
  // The cast gives nullptr for a free area and for a table that is no DbfArea; both answer an
  // empty list without a report.
  auto* t = dynamic_cast<DbfArea*>(workAreas(rt).cur());
  if (t)
    for (uint32_t n : t->lockedRecords()) out.push_back(long(n));
  return out;
}
