/*
 * Keeps procedures under trimmed, upper-case names, so " view_druk " and "VIEW_DRUK" reach one
 * entry; adding a name again replaces its function.
 */
#include "runtime/procs.h"

#include "core/core_runtime.h"
#include "core/text.h"

void ProcRegistry::add(std::string_view name, ProcFn fn) { procs_[UPPER(ALLTRIM(name))] = std::move(fn); }

bool ProcRegistry::has(std::string_view name) const { return procs_.count(UPPER(ALLTRIM(name))) != 0; }

Value ProcRegistry::call(Runtime& rt, std::string_view name, ProcArgs& args) const {
  for (;;) {
    // Searched afresh on each pass, so a Retry finds a procedure added meanwhile.
    auto it = procs_.find(UPPER(ALLTRIM(name)));
    if (it != procs_.end()) return it->second(rt, args);
    if (errors_.raise({.subsystem = "BASE", .gencode = EG_NOVAR, .subcode = 1001, .description = "Undefined function",
                       .operation = std::string(name), .canDefault = true}) != ErrorAction::Retry)
      return Value();
  }
}
