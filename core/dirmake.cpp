#include "core/dirmake.h"

#include "runtime/runtime.h"

int DIRMAKE(Runtime& rt, std::string_view name) { return rt.files.makeDirectory(name); }
