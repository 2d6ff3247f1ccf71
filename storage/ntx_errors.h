// The error reports of the index driver "DBFNTX".
#pragma once

#include <string>

#include "core/source_location.h"

class CoreRuntime;

namespace ntx {

// 32/1012 "Corruption detected" for an index file; neither retry nor default.
// error.log tells where it was detected: the caller's source place.
void reportCorruption(CoreRuntime& rt, const std::string& fileName, int oscode = 0,
                      SourceLocation where = SourceLocation::current());
// 24/1011 "Write error" for an index file; neither retry nor default.
void reportWriteError(CoreRuntime& rt, const std::string& fileName, int oscode);
// Ends the program at once with an unrecoverable-error message: lock-counter
// inconsistencies, which correct use never produces and after which nothing
// sensible can go on.
[[noreturn]] void fatalError(CoreRuntime& rt, const std::string& what);

}  // namespace ntx
