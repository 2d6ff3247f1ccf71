#include "print/typefile.h"

#include "core/errors.h"
#include "core/files.h"
#include "runtime/runtime.h"
#include "ui/helpers.h"

std::vector<std::string> ADVD(std::string_view text, std::string_view sep) {
  std::vector<std::string> pieces;
  if (sep.empty()) sep = ";";
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

namespace {

// Directory part of a name, up to and including its last separator or drive
// colon; "" for a bare name.
std::string directoryOf(const std::string& name) {
  size_t at = name.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

// The name as found in the default directory or along the search path, or
// the name unchanged when it is nowhere.
std::string searchTypeFile(Runtime& rt, const std::string& name) {
  if (!directoryOf(name).empty()) return name;
  std::string list = rt.settings.text(SET_DEFAULT) + ";" + rt.settings.text(SET_PATH);
  for (char& c : list)
    if (c == ',') c = ';';
  if (!list.empty() && list.back() == ';') list.pop_back();
  for (const std::string& dir : ADVD(list)) {
    std::string joined = dir;
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/' && joined.back() != ':')
      joined += '\\';
    joined += name;
    if (FILE_X(rt, joined)) return joined;
  }
  return name;
}

}  // namespace

int openTypeFile(Runtime& rt, const Value& fileName) {
  if (!fileName.isChar()) {
    rt.raise({.subsystem = "BASE", .gencode = EG_OPEN, .subcode = 2009, .description = "Argument error: __TYPEFILE",
              .args = {fileName}});
    return -1;
  }
  const std::string name = searchTypeFile(rt, fileName.str());
  for (;;) {
    // Read-only: printing never writes the report, and a report the user may
    // only read prints as well.
    const Opened opened = rt.files.open(name, FO_READ | FO_SHARED);
    if (opened) return opened.handle;
    if (rt.raise({.subsystem = "BASE", .gencode = EG_OPEN, .subcode = 2011, .description = "Open Error: " + name,
                  .oscode = opened.code, .canRetry = true, .canDefault = true}) != ErrorAction::Retry)
      return -1;
  }
}
