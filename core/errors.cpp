/*
 * Turns error reports into the texts that are shown and logged, and picks out the ones to be
 * answered quietly. CoreRuntime::raise() fills an empty description from genericDescription();
 * text() and dosLine() then build the two lines from the report's fields. Nothing here keeps state
 * between calls.
 */
#include "core/errors.h"

#include <cstdio>
#include <string>

#include "os/oscodes.h"

// The cases are the GenCode values written as numbers, so a new code needs a line here or its
// report has no description.
std::string genericDescription(int gencode) {
  switch (gencode) {
    case 1: return "Argument error";
    case 14: return "Variable does not exist";
    case 15: return "Alias does not exist";
    case 17: return "Illegal characters in alias";
    case 18: return "Alias already in use";
    case 20: return "Create error";
    case 21: return "Open error";
    case 23: return "Read error";
    case 24: return "Write error";
    case 30: return "Operation not supported";
    case 32: return "Corruption detected";
    case 33: return "Data type error";
    case 34: return "Data width error";
    case 35: return "Workarea not in use";
    case 36: return "Workarea not indexed";
    case 38: return "Lock required";
    case 39: return "Write not allowed";
    case 40: return "Append lock failed";
    case 41: return "Lock Failure";
    default: return "";
  }
}

std::string sourcePlace(const SourceLocation& where) {
  // The compiler names the file as the build gave it, often with the whole
  // path; the folder and the file name say enough.
  std::string_view file = where.file_name();
  size_t cut = file.find_last_of('/');
  // Steps back to the second slash from the end: in "/b/storage/ntx_tree.cpp" cut goes from 10 to
  // 2, and removing 3 characters leaves "storage/ntx_tree.cpp". With one folder only, as in
  // "storage/ntx_tree.cpp", cut becomes npos and the name stays whole.
  if (cut != std::string_view::npos && cut > 0) cut = file.find_last_of('/', cut - 1);
  if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
  return std::string(file) + ":" + std::to_string(where.line());
}

std::string ErrorReport::text() const {
  std::string t = "Error " + subsystem + "/" + std::to_string(subcode) + "  " + description;
  const std::string& what = filename.empty() ? operation : filename;
  if (!what.empty()) t += ": " + what;
  return t;
}

std::string ErrorReport::dosLine() const {
  return oscode ? "(DOS Error " + std::to_string(oscode) + ")" : std::string();
}

bool isQuietReport(const ErrorReport& r) {
  if (!r.canDefault) return false;
  // A sharing violation is quiet only on an open, while a failed append lock is quiet whatever its
  // OS code.
  return (r.gencode == EG_OPEN && r.oscode == os::OS_SHARING_VIOLATION) || r.gencode == EG_APPENDLOCK;
}

ErrorReport fileWriteError(std::string filename, int oscode) {
  return {.subsystem = "BASE", .gencode = EG_WRITE, .subcode = 2016, .filename = std::move(filename), .oscode = oscode,
          .canDefault = true};
}

std::string logStamp(const os::LocalDateTime& t) {
  char stamp[80];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return stamp;
}
