/*
 * Keeps driver factories in a list searched by upper-cased name, so lookups ignore case; the
 * built-in names are found only after registerStandard() has run.
 */
#include "storage/drivers.h"

#include "core/text.h"
#include "storage/dbf_area.h"
#include "storage/dbfntx_area.h"
#include "storage/dbt_area.h"

const DriverRegistry::Entry* DriverRegistry::find(std::string_view name) const {
  std::string key = UPPER(name);
  // The pointer is into the vector, so it holds only until the next add().
  for (const auto& e : entries_)
    if (e.name == key) return &e;
  return nullptr;
}

bool DriverRegistry::add(std::string_view name, std::string_view parent, AreaFactory make) {
  // The cut comes before the duplicate check: two names alike in their first 32 characters
  // collide, and the second is refused.
  std::string key = UPPER(name.substr(0, 32));
  if (key.empty() || find(key)) return false;
  entries_.push_back({key, UPPER(parent), std::move(make)});
  return true;
}

bool DriverRegistry::has(std::string_view name) const { return find(name) != nullptr; }

std::string DriverRegistry::parentOf(std::string_view name) const {
  const Entry* e = find(name);
  return e ? e->parent : std::string();
}

std::unique_ptr<WorkArea> DriverRegistry::make(CoreRuntime& rt, std::string_view name) const {
  const Entry* e = find(name);
  return e ? e->make(rt) : nullptr;
}

void DriverRegistry::registerStandard() {
  add("DBF", "", [](CoreRuntime& rt) { return std::make_unique<DbfArea>(rt); });
  // Must precede the has() calls below, which see only drivers already added; here they yield
  // "DBFDBT".
  add("DBFDBT", "DBF", [](CoreRuntime& rt) { return std::make_unique<DbtArea>(rt); });
  // The index driver builds on the memo driver when there is one.
  std::string parent = has("DBFDBT") ? "DBFDBT" : has("DBFFPT") ? "DBFFPT" : "DBF";
  add("DBFNTX", parent, [](CoreRuntime& rt) { return std::make_unique<DbfNtxArea>(rt); });
}
