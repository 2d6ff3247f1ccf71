// Small helpers shared by the command files.
#pragma once

#include <string>
#include <string_view>

#include "core/core_runtime.h"
#include "core/errors.h"

class WorkArea;

namespace dbcmd {

// Raises a report of the command layer (subsystem DBCMD unless named).
ErrorAction raise(CoreRuntime& rt, int gencode, int subcode, std::string operation, bool canRetry = false,
                  bool canDefault = false, const char* subsystem = "DBCMD");
// The current table, or nullptr after reporting 35/2001 for `command`.
WorkArea* need(CoreRuntime& rt, const char* command);
// Whether the last component of a name has an extension.
bool hasExtension(std::string_view name);
// The name without directory and extension.
std::string baseName(std::string_view file);

}  // namespace dbcmd
