/*
 * Tries the operand pairs in turn; when none fits it raises the error, and tests them again while
 * the answer is Retry.
 */
#include "core/plus.h"

#include "core/core_runtime.h"

Value plus(CoreRuntime& rt, const Value& a, const Value& b) {
  for (;;) {
    if (a.isChar() && b.isChar()) return Value(a.str() + b.str());
    if (a.isNumber() && b.isNumber()) return Value(a.num() + b.num());
    // The fraction is dropped: adding 1.9 moves the date one day.
    if (a.isDate() && b.isNumber()) return Value(Date{a.date().julian + int32_t(b.num())});
    if (a.isNumber() && b.isDate()) return Value(Date{b.date().julian + int32_t(a.num())});
    if (rt.raise({.subsystem = "BASE", .gencode = EG_ARG, .subcode = 1081, .operation = "+", .args = {a, b}}) !=
        ErrorAction::Retry)
      return Value();
  }
}
