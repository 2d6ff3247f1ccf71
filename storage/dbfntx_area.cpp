#include "storage/dbfntx_area.h"

#include "platform/errors.h"

bool DbfNtxArea::seek(bool, const Value&, bool) {
  if (!goCold()) return false;
  report(EG_NOORDER, 1201, {}, 0, false, true);
  return false;
}
