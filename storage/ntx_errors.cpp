#include "storage/ntx_errors.h"

#include "core/errors.h"
#include "runtime/runtime.h"

namespace ntx {

void reportCorruption(Runtime& rt, const std::string& fileName, int oscode) {
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = EG_CORRUPTION;
  r.subcode = 1012;
  r.filename = fileName;
  r.oscode = oscode;
  rt.raise(r);
}

void reportWriteError(Runtime& rt, const std::string& fileName, int oscode) {
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = EG_WRITE;
  r.subcode = 1011;
  r.filename = fileName;
  r.oscode = oscode;
  rt.raise(r);
}

void fatalError(Runtime& rt, const std::string& what) {
  ErrorReport r;
  r.severity = 3;
  r.subsystem = "DBFNTX";
  r.description = "Unrecoverable error: " + what;
  quitFromError(rt, r);
}

}  // namespace ntx
