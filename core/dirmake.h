// DIRMAKE: creating a directory below the current one.
#pragma once

#include <string_view>

class CoreRuntime;

// Creates the directory. The name passes the file-name settings like every
// file name; an existing directory that matches it without regard to case is
// taken as already there. Answers 0 on success, else the DOS-style OS code
// (callers that do not care ignore it).
int DIRMAKE(CoreRuntime& rt, std::string_view name);
