/*
 * Passes a directory name on to Files::makeDirectory and returns its code.
 */
#include "core/dirmake.h"

#include "core/core_runtime.h"

int DIRMAKE(CoreRuntime& rt, std::string_view name) { return rt.files.makeDirectory(name); }
