/*
 * Keeps the program's settings by number, starting from the defaults in the constructor. set
 * brings text and number forms to one stored form, so readers of a setting need not handle the
 * variants, and answers the previous value so that a caller can put it back.
 */
#include "platform/settings.h"

#include <cctype>

#include "platform/text.h"

namespace {
bool isSwitch(int id) {
  switch (id) {
    case SET_EXACT: case SET_EXCLUSIVE: case SET_SOFTSEEK: case SET_UNIQUE: case SET_DELETED:
    case SET_CANCEL: case SET_CONSOLE: case SET_PRINTER: case SET_TRIMFILENAME: case SET_HARDCOMMIT:
      return true;
    default:
      return false;
  }
}
bool isCaseSetting(int id) { return id == SET_FILECASE || id == SET_DIRCASE; }
}  // namespace

Settings::Settings() {
  values_[SET_EXACT] = false;
  values_[SET_PATH] = "";
  values_[SET_DEFAULT] = "";
  values_[SET_EXCLUSIVE] = true;
  values_[SET_SOFTSEEK] = false;
  values_[SET_UNIQUE] = false;
  values_[SET_DELETED] = false;
  values_[SET_CANCEL] = true;
  values_[SET_CONSOLE] = true;
  values_[SET_DEVICE] = "SCREEN";
  values_[SET_PRINTER] = false;
  values_[SET_PRINTFILE] = "";
  values_[SET_MARGIN] = Value(0);
  values_[SET_AUTOSHARE] = Value(0);
  values_[SET_FILECASE] = "MIXED";
  values_[SET_DIRCASE] = "MIXED";
  values_[SET_DIRSEPARATOR] = "\\";
  values_[SET_DBFLOCKSCHEME] = Value(0);
  values_[SET_TRIMFILENAME] = false;
  values_[SET_HARDCOMMIT] = true;
}

Value Settings::get(int id) const {
  auto it = values_.find(id);
  // An unknown number reads as Nil.
  return it == values_.end() ? Value() : it->second;
}

Value Settings::set(int id, const Value& v) {
  Value old = get(id);
  // Nil means "just tell me": nothing is stored.
  if (v.isNil()) return old;
  Value nv = v;
  if (isSwitch(id) && v.isChar()) {
    // " on " gives true and other text false; a value that is not text is stored as it came.
    nv = Value(UPPER(ALLTRIM(v.str())) == "ON");
  } else if (isCaseSetting(id)) {
    if (v.isNumber()) {
      int n = int(v.num());
      // 1 and 2 choose a case; other numbers, 0 included, mean MIXED.
      nv = Value(n == 1 ? "LOWER" : n == 2 ? "UPPER" : "MIXED");
    } else {
      std::string s = UPPER(ALLTRIM(v.str()));
      nv = Value(s == "LOWER" || s == "UPPER" ? s : std::string("MIXED"));
    }
  } else if (id == SET_DEVICE && v.isChar()) {
    nv = Value(UPPER(ALLTRIM(v.str())) == "PRINTER" ? "PRINTER" : "SCREEN");
  }
  values_[id] = nv;
  return old;
}
