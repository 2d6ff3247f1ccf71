/*
 * Stores a setting and, for a text given as printer file, switches the file after the setting has
 * changed.
 */
#include "runtime/set.h"

#include "runtime/runtime.h"

Value SET(Runtime& rt, int id, const Value& v, bool additive) {
  if (id == SET_PRINTFILE && v.isChar()) {
    Value old = rt.settings.set(id, v);
    rt.out.setPrinterFile(rt, v.str(), additive);
    return old;
  }
  return rt.settings.set(id, v);
}
