/*
 * Holds the settings in an array for the numbers below kDirect and in a map for others. set()
 * brings a value to its stored form first, so readers need not care about case or blanks. The
 * constructor writes through slot() without that step, so defaults must already be in stored form.
 */
#include "core/settings.h"

#include <cctype>

#include "core/text.h"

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
  slot(SET_EXACT) = false;
  slot(SET_PATH) = "";
  slot(SET_DEFAULT) = "";
  slot(SET_EXCLUSIVE) = true;
  slot(SET_SOFTSEEK) = false;
  slot(SET_UNIQUE) = false;
  slot(SET_DELETED) = false;
  slot(SET_CANCEL) = true;
  slot(SET_CONSOLE) = true;
  slot(SET_DEVICE) = "SCREEN";
  slot(SET_PRINTER) = false;
  slot(SET_PRINTFILE) = "";
  slot(SET_MARGIN) = Value(0);
  slot(SET_AUTOSHARE) = Value(0);
  slot(SET_FILECASE) = "MIXED";
  slot(SET_DIRCASE) = "MIXED";
  slot(SET_DIRSEPARATOR) = "\\";
  slot(SET_DBFLOCKSCHEME) = Value(0);
  slot(SET_TRIMFILENAME) = false;
  slot(SET_HARDCOMMIT) = true;
}

Value& Settings::slot(int id) {
  if (id >= 0 && id < kDirect) return direct_[id];
  return others_[id];
}

const Value& Settings::other(int id) const {
  // One shared nil answers unknown numbers, so reading never adds an entry to the map.
  static const Value nil;
  auto it = others_.find(id);
  return it == others_.end() ? nil : it->second;
}

Value Settings::set(int id, const Value& v) {
  // A copy, because get() answers a reference to the slot that is overwritten below.
  Value old = get(id);
  if (v.isNil()) return old;
  Value nv = v;
  if (isSwitch(id) && v.isChar()) {
    // Text other than ON switches off: " on " gives true, "YES" gives false.
    nv = Value(UPPER(ALLTRIM(v.str())) == "ON");
  } else if (isCaseSetting(id)) {
    if (v.isNumber()) {
      int n = int(v.num());
      // The number is cut first, so 2.9 counts as 2 and gives UPPER.
      nv = Value(n == 1 ? "LOWER" : n == 2 ? "UPPER" : "MIXED");
    } else {
      std::string s = UPPER(ALLTRIM(v.str()));
      nv = Value(s == "LOWER" || s == "UPPER" ? s : std::string("MIXED"));
    }
  } else if (id == SET_DEVICE && v.isChar()) {
    nv = Value(UPPER(ALLTRIM(v.str())) == "PRINTER" ? "PRINTER" : "SCREEN");
  }
  slot(id) = nv;
  return old;
}
