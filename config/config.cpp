/*
 * Looks up program settings by name in an ini file. A fixed table turns each name into a file key,
 * a search rule, a type, a default and a range, and ReadValue applies them in that order. New must
 * run before the other methods that use oIniFile, since it creates that object. The free functions
 * build a Config, read through it and drop it again.
 */
#include "config/config.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "os/environment.h"
#include "runtime/runtime.h"
#include "runtime/set.h"

namespace {

constexpr const char* kFileName = "racho.ini";
constexpr const char* kSystem = "System";

struct NameRow {
  const char* name;
  ConfigName cfg;
};

// Names compare exactly (same case, no blanks). The last five are ours: the
// station number, printer kind, port, mail server and calculator column that
// the viewer, printing and the calculator read.
const std::array<NameRow, 14>& nameTable() {
  static const std::array<NameRow, 14> table{{
      {"", {"", 'D', 'C', Value(), 0, 0}},
      {"TERMINAL_MODE", {"Mode", 'D', 'C', Value(), 0, 0}},
      {"PRINTERNAME", {"PrinterName", 'S', 'C', Value(), 0, 0}},
      {"PRINTERTYPE", {"PrinterType", 'S', 'C', Value(), 0, 0}},
      {"SERPROXY_MODE", {"SerProxy", 'S', 'C', Value(), 0, 0}},
      {"COM1_PORT", {"Com1IpPort", 'S', 'N', Value(), 0, 0}},
      {"COM1_ADDR", {"Com1IpAddr", 'S', 'C', Value(), 0, 0}},
      {"COM2_PORT", {"Com2IpPort", 'S', 'N', Value(), 0, 0}},
      {"COM2_ADDR", {"Com2IpAddr", 'S', 'C', Value(), 0, 0}},
      {"STATION", {"Station", 'S', 'N', Value(1), 0, 0}},
      {"PRINTER_KIND", {"PrinterKind", 'S', 'C', Value(""), 0, 0}},
      {"LPT_PORT", {"LptPort", 'S', 'C', Value("LPT1"), 0, 0}},
      {"SMTP_SERVER", {"SmtpServer", 'S', 'C', Value(""), 0, 0}},
      {"CALC_COLUMN", {"CalcColumn", 'S', 'N', Value(30), 1, 60}},
  }};
  return table;
}

// A programming error, not the user's: tell the tester, wait for a key and end.
[[noreturn]] void unknownName(Runtime& rt, std::string_view name) {
  SET(rt, SET_CONSOLE, Value(true));
  rt.out.qout(rt, {Value("==============================")});
  rt.out.qout(rt, {Value("Testerze sprawdz parametr "), Value(name)});
  rt.out.qout(rt, {});
  INKEY(rt, 0);
  if (rt.areas) rt.areas->closeAll(rt);
  throw ProgramEnd{0};
}

}  // namespace

std::unique_ptr<Config> CONFIG() { return std::make_unique<Config>(); }

Config* Config::New(Runtime& rt) {
  cFileName = kFileName;
  oIniFile = TINIFILE_X();
  oIniFile->New(rt, cFileName);
  return this;
}

ConfigName Config::CheckName(Runtime& rt, std::string_view name) {
  for (const auto& row : nameTable())
    if (name == row.name) return row.cfg;
  unknownName(rt, name);
}

Value Config::ReadValue(Runtime& rt, std::string_view section, std::string_view name) const {
  ConfigName cfg = CheckName(rt, name);
  Value v;
  // Rule 'S' tries the caller's section and falls back to System when the value is empty there;
  // rule 'D' reads System alone and ignores the section.
  if (cfg.rule == 'S') {
    v = oIniFile->ReadString(section, cfg.key);
    if (EMPTY(v)) v = oIniFile->ReadString(kSystem, cfg.key);
  } else {
    v = oIniFile->ReadString(kSystem, cfg.key);
  }
  if (EMPTY(v)) {
    // The default is returned as it stands, without conversion or clamping, so a table row must
    // give it in the right type and range.
    if (!cfg.deflt.isNil()) return cfg.deflt;
    // Without a default a missing number stays nil: there is nothing to convert.
    if (v.isNil()) return v;
  }
  if (cfg.type != 'N') return v;
  Value n = VAL(v.str());
  // A range applies only when lo is below hi, so 0, 0 means no limits. For CALC_COLUMN, "75" gives
  // 60, "0" gives 1 and a missing entry gives the default 30.
  if (cfg.lo < cfg.hi && (n.num() < cfg.lo || n.num() > cfg.hi))
    return Value(std::clamp(n.num(), cfg.lo, cfg.hi));
  return n;
}

Value Config::SaveValue(Runtime& rt, std::string_view section, std::string_view name,
                        std::string_view value) {
  ConfigName cfg = CheckName(rt, name);
  // Read before the write, or the new value would come back. This is the effective old value, so
  // an unset STATION answers 1.
  Value old = ReadValue(rt, section, name);
  oIniFile->WriteString(section, cfg.key, value);
  return old;
}

void Config::DeleteValue(Runtime& rt, std::string_view, std::string_view name) {
  CheckName(rt, name);
}

bool Config::DeleteSection(std::string_view section) {
  oIniFile->EraseSection(section);
  return true;
}

bool Config::IsSection(std::string_view section) const {
  // Section names match regardless of case, unlike setting names, which CheckName compares
  // exactly.
  std::string wanted = UPPER(section);
  for (const auto& s : oIniFile->ReadSections())
    if (UPPER(s) == wanted) return true;
  return false;
}

bool Config::Commit(Runtime& rt) {
  // SaveValue and DeleteSection do not call UpdateFile themselves; a caller finishes its changes
  // with this.
  oIniFile->UpdateFile(rt);
  return true;
}

Value GETCFGVALUE(Runtime& rt, std::string_view name) {
  // The computer's name serves as the section, so stations can share one file and still differ in
  // the settings with rule 'S'.
  return GETCFGVALUE(rt, name, os::computerName());
}

Value GETCFGVALUE(Runtime& rt, std::string_view name, std::string_view section) {
  // The file object is made anew for each call, so several related values are better read through
  // one Config, as createConfigPublics does.
  auto cfg = CONFIG();
  cfg->New(rt);
  return cfg->ReadValue(rt, section, name);
}

void createConfigPublics(Runtime& rt) {
  std::string station = os::computerName();
  // One reading of the file serves all five, so they agree with each other.
  auto cfg = CONFIG();
  cfg->New(rt);
  rt.memvars.declarePublic("STACJA", cfg->ReadValue(rt, station, "STATION"));
  rt.memvars.declarePublic("M_DRUKARKA", cfg->ReadValue(rt, station, "PRINTER_KIND"));
  rt.memvars.declarePublic("M_LPT", cfg->ReadValue(rt, station, "LPT_PORT"));
  rt.memvars.declarePublic("M_SMTP", cfg->ReadValue(rt, station, "SMTP_SERVER"));
  // Already clamped to 1-60 here; the calculator clamps again on opening, because the public
  // variable can change in between.
  rt.memvars.declarePublic("LX_KALK", cfg->ReadValue(rt, station, "CALC_COLUMN"));
}
