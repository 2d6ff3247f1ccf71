#include "storage/ntx_errors.h"

#include "core/core_runtime.h"
#include "core/errors.h"

namespace ntx {

void reportCorruption(CoreRuntime& rt, const std::string& fileName, int oscode, SourceLocation where) {
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = EG_CORRUPTION;
  r.subcode = 1012;
  r.filename = fileName;
  r.oscode = oscode;
  r.detectedAt = sourcePlace(where);
  rt.raise(r);
}

void reportWriteError(CoreRuntime& rt, const std::string& fileName, int oscode) {
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = EG_WRITE;
  r.subcode = 1011;
  r.filename = fileName;
  r.oscode = oscode;
  rt.raise(r);
}

void fatalError(CoreRuntime& rt, const std::string& what) {
  ErrorReport r;
  r.severity = 3;
  r.subsystem = "DBFNTX";
  r.description = "Unrecoverable error: " + what;
  rt.endWithError(r);
}

}  // namespace ntx
