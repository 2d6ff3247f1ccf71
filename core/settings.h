// Numbered settings, read and set by number. The numbers are fixed: callers
// and stored habits of the stock-keeping application's programs use them.
#pragma once

#include <map>

#include "core/value.h"

enum SetId : int {
  SET_EXACT = 1,          // exact text comparison (off)
  SET_PATH = 6,           // search path for files ("")
  SET_DEFAULT = 7,        // default directory ("")
  SET_EXCLUSIVE = 8,      // open tables for sole use (on)
  SET_SOFTSEEK = 9,       // soft seek (off)
  SET_UNIQUE = 10,        // unique indexes (off)
  SET_DELETED = 11,       // hide deleted records (off)
  SET_CANCEL = 12,        // Alt+C and the break key end the program (on)
  SET_CONSOLE = 17,       // line output to the screen (on)
  SET_DEVICE = 20,        // "SCREEN" or "PRINTER"
  SET_PRINTER = 23,       // line output to the printer file (off)
  SET_PRINTFILE = 24,     // printer file name ("")
  SET_MARGIN = 25,        // left margin of printer output (0)
  SET_AUTOSHARE = 47,     // 2 forces exclusive opens (0)
  SET_FILECASE = 105,     // "MIXED" (unchanged), "LOWER" or "UPPER"
  SET_DIRCASE = 106,      // likewise for the directory part
  SET_DIRSEPARATOR = 107, // "\\"
  SET_DBFLOCKSCHEME = 110,// lock scheme, 0 = scheme 1
  SET_TRIMFILENAME = 112, // trim blanks from file names (off)
  SET_HARDCOMMIT = 116,   // commit to disk on flush (on)
};

// The plain store. Side effects of setting a value (opening the printer file
// for setting 24) belong to the SET() procedure in runtime/set.h, which every
// procedure uses; this class only normalises and remembers values.
class Settings {
 public:
  Settings();

  // Current value; nil for numbers nobody has set. Cheap: the table engine
  // asks for setting 11 at every record step.
  // Inline for the numbers in use: a record step and a line of output ask
  // a few settings each.
  const Value& get(int id) const { return id >= 0 && id < kDirect ? direct_[id] : other(id); }
  // Stores the value (normalised: "ON"/"OFF" to logical for switches, case
  // names upper-cased) and returns the old one. A nil value changes nothing.
  Value set(int id, const Value& v);

  // Convenience readers.
  bool on(int id) const {
    const Value& v = get(id);
    return v.isLogical() && v.log();
  }
  std::string text(int id) const { return get(id).str(); }
  double number(int id) const { return get(id).num(); }

 private:
  Value& slot(int id);
  const Value& other(int id) const;
  static constexpr int kDirect = 128;  // every number in use is below this
  Value direct_[kDirect];
  std::map<int, Value> others_;
};
