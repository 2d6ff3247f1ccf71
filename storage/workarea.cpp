/*
 * Supplies the generic half of a work area: field lookup, filtered movement and error reporting,
 * built on virtual operations that drivers override. A skip alternates raw steps with the filter
 * step, and the two work together through the shared flags bof_, eof_ and bottom_. A failed step
 * ends the movement at once, and its false result is passed up unchanged.
 */
#include "storage/workarea.h"

#include "core/core_runtime.h"
#include "core/settings.h"
#include "core/text.h"

namespace {

// Folds only the ASCII letters, so the locale has no influence and bytes above 127 must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int WorkArea::fieldPos(std::string_view name) const {
  // Field names are held in upper case; a name may come with trailing blanks.
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  for (size_t i = 0; i < fields_.size(); ++i)
    if (sameName(fields_[i].name, name)) return int(i + 1);
  return 0;
}

bool WorkArea::skip(long n) {
  if (n == 0) return skipRaw(0);
  int dir = n > 0 ? 1 : -1;
  for (long i = n > 0 ? n : -n; i > 0; --i) {
    rt_.checkBreak();
    if (!skipRaw(dir) || !skipFilter(dir)) return false;
    // Running into either end cuts the count short but is still a success; the caller learns of it
    // from the flags.
    if (bof_ || eof_) break;
  }
  // Only the flag of the direction travelled survives a completed skip, whatever the last move
  // set.
  if (dir < 0)
    eof_ = false;
  else
    bof_ = false;
  return true;
}

bool WorkArea::skipFilter(int direction) {
  if (!rt_.settings.on(SET_DELETED)) return true;
  // Taken before the loop, because the raw steps may change bottom_.
  bool wasBottom = bottom_;
  while (!bof_ && !eof_) {
    bool del = false;
    if (!deleted(del)) return false;
    if (!del) break;
    if (!skipRaw(direction < 0 ? -1 : 1)) return false;
  }
  if (direction < 0 && bof_) {
    // Nothing visible before: from the bottom that means nothing visible at
    // all (the phantom record); from anywhere else the first visible record.
    if (wasBottom) return goTo(0);
    if (!goTop()) return false;
    // Set after goTop(), which may clear it; skip() needs the flag to stop counting.
    bof_ = true;
  }
  return true;
}

bool WorkArea::addField(const FieldInfo& f) {
  FieldInfo g = f;
  g.name = UPPER(TRIM(f.name));
  // Names that agree in their first ten characters become equal here, and fieldPos() then finds
  // only the first.
  if (g.name.size() > 10) g.name.resize(10);
  fields_.push_back(std::move(g));
  return true;
}

bool WorkArea::createFields(const std::vector<FieldInfo>& list) {
  for (const auto& f : list)
    if (!addField(f)) return false;
  return true;
}

ErrorAction WorkArea::report(int gencode, int subcode, std::string filename, int oscode, bool canRetry,
                             bool canDefault, std::string operation, SourceLocation where) {
  if (quiet_) return ErrorAction::Default;
  return rt_.raise({.subsystem = std::string(sysName()), .gencode = gencode, .subcode = subcode,
                    .operation = std::move(operation), .filename = std::move(filename), .oscode = oscode,
                    .canRetry = canRetry, .canDefault = canDefault,
                    .detectedAt = gencode == EG_CORRUPTION ? sourcePlace(where) : std::string()});
}

bool WorkArea::unsupported(const char* operation) {
  report(EG_UNSUPPORTED, EDB_UNSUPPORTED, {}, 0, false, false, operation);
  return false;
}
