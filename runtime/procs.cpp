#include "runtime/procs.h"

#include "core/core_runtime.h"
#include "core/text.h"

void ProcRegistry::add(std::string_view name, ProcFn fn) { procs_[UPPER(ALLTRIM(name))] = std::move(fn); }

bool ProcRegistry::has(std::string_view name) const { return procs_.count(UPPER(ALLTRIM(name))) != 0; }

Value ProcRegistry::call(Runtime& rt, std::string_view name, ProcArgs& args) const {
  for (;;) {
    auto it = procs_.find(UPPER(ALLTRIM(name)));
    if (it != procs_.end()) return it->second(rt, args);
    ErrorReport r;
    r.subsystem = "BASE";
    r.gencode = EG_NOVAR;
    r.subcode = 1001;
    r.description = "Undefined function";
    r.operation = std::string(name);
    r.canDefault = true;
    if (errors_.raise(r) != ErrorAction::Retry) return Value();
  }
}
