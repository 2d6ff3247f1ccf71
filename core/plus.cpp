#include "core/plus.h"

#include "core/core_runtime.h"

Value plus(CoreRuntime& rt, const Value& a, const Value& b) {
  for (;;) {
    if (a.isChar() && b.isChar()) return Value(a.str() + b.str());
    if (a.isNumber() && b.isNumber()) return Value(a.num() + b.num());
    if (a.isDate() && b.isNumber()) return Value(Date{a.date().julian + int32_t(b.num())});
    if (a.isNumber() && b.isDate()) return Value(Date{b.date().julian + int32_t(a.num())});
    ErrorReport r;
    r.subsystem = "BASE";
    r.gencode = EG_ARG;
    r.subcode = 1081;
    r.operation = "+";
    r.args = {a, b};
    if (rt.raise(r) != ErrorAction::Retry) return Value();
  }
}
