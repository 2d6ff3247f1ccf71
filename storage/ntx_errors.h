// The error reports of the index driver "DBFNTX".
#pragma once

#include <string>

class Runtime;

namespace ntx {

// 32/1012 "Corruption detected" for an index file; neither retry nor default.
void reportCorruption(Runtime& rt, const std::string& fileName, int oscode = 0);
// 24/1011 "Write error" for an index file; neither retry nor default.
void reportWriteError(Runtime& rt, const std::string& fileName, int oscode);
// Ends the program at once with an unrecoverable-error message: failures of
// the build's temporary file and lock-counter inconsistencies, which correct
// use never produces and after which nothing sensible can go on.
[[noreturn]] void fatalError(Runtime& rt, const std::string& what);

}  // namespace ntx
