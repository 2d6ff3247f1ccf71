// Configuration values kept per computer in "racho.ini" in the current
// directory. A value is asked for by an upper-case configuration name; the
// name table gives the key in the file, where to look for it and how to read
// it. Each computer has its own section, named after the computer; the
// section "System" holds what all computers share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "config/inifile.h"
#include "core/value.h"

class Runtime;

// One row of the name table.
struct ConfigName {
  std::string key;      // key in the file
  char rule = 'D';      // 'D': "System" only; 'S': station section, then "System"
  char type = 'C';      // 'C': text; 'N': number
  Value deflt;          // given when the value is missing or blank; nil: none
  double lo = 0, hi = 0;  // numbers are clamped to lo..hi when lo < hi
};

class Config {
 public:
  std::unique_ptr<TIniFile> oIniFile;
  std::string cFileName;

  // Reads "racho.ini" afresh (creating it, empty, when missing).
  Config* New(Runtime& rt);
  // Writes the value under the table's key into `section` (whatever the
  // table's section rule) in memory; answers the value before the change.
  Value SaveValue(Runtime& rt, std::string_view section, std::string_view name,
                  std::string_view value);
  // Checks the name; changes nothing.
  void DeleteValue(Runtime& rt, std::string_view section, std::string_view name);
  // Erases the section in memory; answers true.
  bool DeleteSection(std::string_view section);
  // Whether the file has a section of that name (compared in upper case).
  bool IsSection(std::string_view section) const;
  // The name table. A name that is not in it ends the program with a message
  // for the tester (a programming error, never the user's).
  static ConfigName CheckName(Runtime& rt, std::string_view name);
  // The value of a configuration name for a station section: text, number,
  // or nil when missing and without a default.
  Value ReadValue(Runtime& rt, std::string_view section, std::string_view name) const;
  // Writes the INI object back to the file; answers true.
  bool Commit(Runtime& rt);
};

// A new Config object; call New on it.
std::unique_ptr<Config> CONFIG();

// Reads one configuration value from "racho.ini", read afresh on every call.
// The section defaults to this computer's name (COMPUTERNAME, else the host
// name).
Value GETCFGVALUE(Runtime& rt, std::string_view name);
Value GETCFGVALUE(Runtime& rt, std::string_view name, std::string_view section);

// Creates the publics that the viewer, printing and the calculator read:
// STACJA (station number), M_DRUKARKA (printer kind), M_LPT (parallel port),
// M_SMTP (mail server) and LX_KALK (calculator column), from "racho.ini".
void createConfigPublics(Runtime& rt);
