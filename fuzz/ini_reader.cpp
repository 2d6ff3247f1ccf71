// The INI reader on racho.ini made of the input. Everything a caller can
// ask is asked: the sections, their keys, each value as text, number, date
// and logical value, and the configuration values the program takes from
// the file at start, for the section of the first section line and for
// "System".
//
// Beyond sanitizer findings it checks that reading and writing agree: the
// file written back right after reading reads as the same entries, so a
// program that only rewrites racho.ini never changes what it says.
#include <cstdlib>

#include "config/config.h"
#include "config/inifile.h"
#include "fuzz/support/fuzz_runtime.h"

namespace {
bool sameEntries(const std::vector<IniEntry>& a, const std::vector<IniEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].name != b[i].name || a[i].value != b[i].value ||
        !sameEntries(a[i].entries, b[i].entries))
      return false;
  return true;
}

void askEverything(const TIniFile& ini) {
  std::vector<std::string> sections = ini.ReadSections();
  sections.push_back("");
  for (const std::string& s : sections)
    for (const std::string& k : ini.ReadSection(s)) {
      ini.ReadString(s, k, Value("x"));
      ini.ReadNumber(s, k, Value(1));
      ini.ReadDate(s, k, Date{});
      ini.ReadBool(s, k, true);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRuntime f;
  Runtime& rt = f.rt;
  f.fs.put("racho.ini", std::string(reinterpret_cast<const char*>(data), size));
  untilProgramEnd([&] {
    TIniFile ini;
    if (!ini.New(rt, "racho.ini")) std::abort();
    askEverything(ini);
    ini.UpdateFile(rt);
    TIniFile again;
    again.New(rt, "racho.ini");
    if (!sameEntries(ini.Contents, again.Contents)) std::abort();

    std::vector<std::string> sections = ini.ReadSections();
    const std::string first = sections.empty() ? "Station1" : sections[0];
    // GETCFGVALUE reads the whole file at every call; one call stands for
    // that, and the other names are asked of one reading of the unchanged
    // file, which is what each further call would do once more.
    GETCFGVALUE(rt, "STATION", first);
    auto cfg = CONFIG();
    cfg->New(rt);
    for (const char* name : {"STATION", "PRINTER_KIND", "LPT_PORT", "SMTP_SERVER", "CALC_COLUMN", "COM1_PORT"}) {
      cfg->ReadValue(rt, first, name);
      cfg->ReadValue(rt, "System", name);
    }
    createConfigPublics(rt);
    // Changes written and read back: a key into the first section, a new
    // section, a key and a section removed.
    again.WriteString(first, "Station", "7");
    again.WriteNumber("Nowa", "CalcColumn", Value(12.5));
    if (!sections.empty()) {
      std::vector<std::string> keys = again.ReadSection(sections.back());
      if (!keys.empty()) again.DeleteKey(sections.back(), keys[0]);
      again.EraseSection(sections[0]);
    }
    again.UpdateFile(rt);
    TIniFile last;
    last.New(rt, "racho.ini");
    askEverything(last);
  });
  return 0;
}
