// __DBCOPY: copying records of the current table into a new table file.
#include <cstdio>

#include "core/text.h"
#include "storage/areas.h"
#include "storage/command_support.h"
#include "storage/commands.h"
#include "storage/workarea.h"

namespace {

// Names of the copy target while it is open; they cannot clash with the
// program's aliases, which never begin with "__".
std::string temporaryAlias(const WorkAreas& w) {
  char name[16];
  for (int i = 1; i <= 999; ++i) {
    std::snprintf(name, sizeof name, "__COPY%03d", i);
    if (!w.aliasInUse(name)) return name;
  }
  // Empty when all 999 names are taken; openTarget() turns that into a report.
  return {};
}

std::string fieldListName(std::string_view s) {
  size_t arrow = s.rfind("->");
  // Only what follows the last arrow counts, cut to the 10 characters a DBF field name can have:
  // "CUST->customer_number" gives "CUSTOMER_N".
  if (arrow != std::string_view::npos) s.remove_prefix(arrow + 2);
  std::string n = UPPER(ALLTRIM(s));
  if (n.size() > 10) n.resize(10);
  return n;
}

// Opens the target in the lowest free area; false after the reports of the
// failed step.
bool openTarget(CoreRuntime& rt, WorkAreas& w, WorkArea& src, const std::string& drv, const Value& file,
                const std::vector<std::string>& names, int& area) {
  std::string alias = temporaryAlias(w);
  if (alias.empty()) {
    dbcmd::raise(rt, EG_DUPALIAS, 1011, "DBAPP");
    return false;
  }
  std::unique_ptr<WorkArea> t = w.drivers().make(rt, drv);
  if (!t) {
    dbcmd::raise(rt, EG_ARG, 2019, "DBAPP");
    return false;
  }
  area = w.lowestFree();
  std::string name = file.str().substr(0, 255);
  // The extension comes from the source table, even when another driver writes the target.
  if (!dbcmd::hasExtension(name)) name += src.tableExt();

  std::vector<FieldInfo> structure;
  if (names.empty()) {
    structure = src.fields();
  } else {
    // Fields follow the order of the list. A name the source does not have is passed over; only a
    // list that leaves nothing is refused.
    for (const auto& n : names)
      if (int i = src.fieldPos(n)) structure.push_back(src.field(size_t(i)));
  }
  if (structure.empty()) {
    dbcmd::raise(rt, EG_ARG, 1015, "DBCREATE");
    return false;
  }

  // An existing file is dropped only after the structure proved usable, so a useless field list
  // does not cost the old file.
  bool there = false;
  if (t->exists(name, there) && there) t->drop(name);  // a delete that fails is left to create

  OpenInfo info;
  info.area = area;
  info.file = name;
  info.alias = alias;
  t->setAlias(alias);
  t->setAreaNumber(area);
  // The fields go first, because DbfArea::create() refuses a table without any.
  if (!t->createFields(structure) || !t->create(info)) {
    dbcmd::raise(rt, EG_ARG, 1015, "DBAPP");
    return false;
  }
  t->close();
  // A closed DbfArea has lost its fields and names, so a new object opens the file and reads the
  // layout back from its header.
  t = w.drivers().make(rt, drv);
  t->setAlias(alias);
  t->setAreaNumber(area);
  if (!t->open(info)) {
    dbcmd::raise(rt, EG_OPEN, 0, "DBAPP");
    return false;
  }
  // The registry takes ownership only now; on each earlier return `t` destroys the table and the
  // area stays free.
  w.place(area, std::move(t));
  return true;
}

}  // namespace

void __DBCOPY(CoreRuntime& rt, const Value& file, const std::vector<std::string>& fields,
              const std::function<bool()>& forCond, const std::function<bool()>& whileCond, const Value& next,
              const Value& record, const Value& rest, std::string_view driver) {
  WorkAreas& w = workAreas(rt);
  WorkArea* src = dbcmd::need(rt, "DBAPP");
  if (!src || !file.isChar() || file.str().empty()) return;
  int srcArea = w.current();
  std::string drv = driver.empty() ? w.defaultDriver : UPPER(driver);
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(fieldListName(f));

  int area = 0;
  if (!openTarget(rt, w, *src, drv, file, names, area)) {
    // Comes on top of the report openTarget() made for the failed step.
    dbcmd::raise(rt, EG_NOTABLE, 2001, "DBAPP", false, true);
    return;
  }
  // The conditions read fields of the current area, so the source has to be selected while they
  // run.
  w.select(srcArea);

  // Pairs of (target field, source field), matched by name.
  WorkArea* dst = w.at(area);
  std::vector<std::pair<int, int>> pairs;
  // Field numbers start at 1, and fieldPos() gives 0 for a name the source lacks, which leaves
  // that target field out.
  for (size_t i = 1; i <= dst->fieldCount(); ++i)
    if (int s = src->fieldPos(dst->field(i).name)) pairs.emplace_back(int(i), s);

  bool ok = true;
  // The starting record is chosen as in DBEVAL; a move that fails leaves `ok` false and copies
  // nothing, but the target is still closed below.
  if (!record.isNil()) {
    ok = src->goToId(record);
  } else if (!whileCond && next.isNil() && !rest.log()) {
    ok = src->goTop();
  }
  long count = next.isNil() ? 0 : long(next.num());
  if (!next.isNil() && count < 1) ok = false;
  while (ok && (src = w.at(srcArea)) && (dst = w.at(area)) && !src->eof()) {
    if (whileCond && !whileCond()) break;
    if (!forCond || forCond()) {
      // Both tables are looked up again because forCond() may have closed either. A refused append
      // ends the copy and keeps the records already added.
      if (!(src = w.at(srcArea)) || !(dst = w.at(area)) || !dst->append(false)) break;
      bool del = false;
      if (src->deleted(del) && del) dst->deleteRecord();
      for (auto [d, s] : pairs) {
        Value v;
        // A value that cannot be read is not stored, and the copy goes on with the next field.
        if (src->getValue(s, v)) dst->putValue(d, v);
      }
    }
    if (!record.isNil()) break;
    if (!next.isNil() && --count == 0) break;
    if (!(src = w.at(srcArea)) || !src->skip(1)) break;
  }
  // Closes the target on every way out of the loop.
  w.release(area);
  w.select(srcArea);
}
