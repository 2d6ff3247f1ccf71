/*
 * Each report is a single call on the runtime. Corruption and write errors go through raise(),
 * which may come back, so the caller must still answer failure itself; fatalError() goes through
 * endWithError() and never returns.
 */
#include "storage/ntx_errors.h"

#include "core/core_runtime.h"
#include "core/errors.h"

namespace ntx {

void reportCorruption(CoreRuntime& rt, const std::string& fileName, int oscode, SourceLocation where) {
  rt.raise({.subsystem = "DBFNTX", .gencode = EG_CORRUPTION, .subcode = 1012, .filename = fileName, .oscode = oscode,
            .detectedAt = sourcePlace(where)});
}

void reportWriteError(CoreRuntime& rt, const std::string& fileName, int oscode) {
  rt.raise({.subsystem = "DBFNTX", .gencode = EG_WRITE, .subcode = 1011, .filename = fileName, .oscode = oscode});
}

void fatalError(CoreRuntime& rt, const std::string& what) {
  rt.endWithError({.severity = 3, .subsystem = "DBFNTX", .description = "Unrecoverable error: " + what});
}

}  // namespace ntx
