// The table commands on the current work area, and field access by name.
#include "storage/commands.h"

#include "core/settings.h"
#include "core/text.h"
#include "storage/areas.h"
#include "storage/command_support.h"
#include "storage/workarea.h"

namespace dbcmd {

// Hands back the answer of rt.raise(), so a caller that passes canRetry can loop while it is
// ErrorAction::Retry.
ErrorAction raise(CoreRuntime& rt, int gencode, int subcode, std::string operation, bool canRetry, bool canDefault,
                  const char* subsystem) {
  return rt.raise({.subsystem = subsystem, .gencode = gencode, .subcode = subcode, .operation = std::move(operation),
                   .canRetry = canRetry, .canDefault = canDefault});
}

// The answer to the report is dropped: whatever it is, the result is nullptr, so callers test it
// before touching the table.
WorkArea* need(CoreRuntime& rt, const char* command) {
  WorkArea* t = workAreas(rt).cur();
  if (!t) raise(rt, EG_NOTABLE, 2001, command, false, true);
  return t;
}

bool hasExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  // The last dot counts only behind the last separator. In "DATA.V1\CUST" the dot is at 4 and the
  // separator at 7, so the name has no extension.
  size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string baseName(std::string_view file) {
  size_t slash = file.find_last_of("\\/:");
  // The directory goes first, so a dot in it cannot be taken for the extension: "DATA.V1\CUST"
  // gives "CUST". "A.B.DBF" loses only its last part and gives "A.B".
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  size_t dot = file.find_last_of('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return std::string(file);
}

}  // namespace dbcmd

using dbcmd::need;

void installStorage(CoreRuntime& rt) {
  // A second call finds the WorkAreas already there and keeps it with its open tables; an empty
  // slot or another service is replaced.
  if (!dynamic_cast<WorkAreas*>(rt.areas.get())) rt.areas = std::make_unique<WorkAreas>(rt);
}

// --- opening and selecting ------------------------------------------------------

bool DBUSEAREA(CoreRuntime& rt, bool newArea, std::string_view driver, std::string_view file, std::string_view alias,
               const Value& shared, const Value& readOnly, std::string_view codePage) {
  WorkAreas& w = workAreas(rt);
  // Cleared before any work, so an earlier failure cannot be read as the result of this open.
  rt.netErr = false;
  // The occupied area is given up before anything else is checked: the job
  // reopens a table in area 1 while another is still open there.
  if (!newArea && w.cur()) w.release(w.current());

  std::string drv = driver.empty() ? w.defaultDriver : UPPER(driver.substr(0, 32));
  if (file.empty()) {
    dbcmd::raise(rt, EG_ARG, 1005, "DBUSEAREA");
    return false;
  }
  std::string name(file.substr(0, 255));
  // Without an alias the file name supplies it: "data\cust.dbf" gives "CUST". A file name that
  // makes no valid alias, such as one starting with a digit, is refused by the next check.
  std::string al = WorkAreas::normalizeAlias(alias.empty() ? dbcmd::baseName(name) : std::string(alias));
  if (!WorkAreas::aliasValid(al)) {
    dbcmd::raise(rt, EG_BADALIAS, 1010, al, false, true);
    return false;
  }
  // Tested after the old table was given up, so a table reopened in its own area does not collide
  // with the alias it held a moment ago.
  if (w.aliasInUse(al)) {
    dbcmd::raise(rt, EG_DUPALIAS, 1011, al, false, true);
    return false;
  }
  if (newArea) {
    int n = w.lowestFree();
    if (n == 0) {
      dbcmd::raise(rt, EG_ARG, 1015, "DBUSEAREA");
      return false;
    }
    // The new area becomes current before the open, and a failed open does not switch back: the
    // caller is then left on a free area.
    w.select(n);
  }
  std::unique_ptr<WorkArea> t = w.drivers().make(rt, drv);
  if (!t) {
    dbcmd::raise(rt, EG_ARG, 1015, "DBUSEAREA");
    return false;
  }
  if (!dbcmd::hasExtension(name)) name += t->tableExt();
  OpenInfo info;
  info.area = w.current();
  info.file = name;
  info.alias = al;
  // A logical argument wins; otherwise the table is shared exactly when SET_EXCLUSIVE is off.
  info.shared = shared.isLogical() ? shared.log() : !rt.settings.on(SET_EXCLUSIVE);
  info.readOnly = readOnly.isLogical() ? readOnly.log() : false;
  info.codePage = std::string(codePage);
  // Alias and number are set before open(), which for a DBF table already moves to the first
  // record.
  t->setAlias(al);
  t->setAreaNumber(info.area);
  // `t` still owns the table here, so one that fails to open is destroyed on return and the area
  // stays free.
  if (!t->open(info)) {
    rt.netErr = true;
    return false;
  }
  w.place(info.area, std::move(t));
  return true;
}

void DBSELECTAREA(CoreRuntime& rt, const Value& v) {
  WorkAreas& w = workAreas(rt);
  if (v.isNumber()) {
    double d = v.num();
    // The range is tested on the double, because converting a huge one to int is undefined. 3.9
    // selects area 3; 0, a negative number or 70000 selects the lowest free area.
    w.select(d < 1 || d > WorkAreas::kMaxArea ? w.lowestFree() : int(d));
    return;
  }
  if (!v.isChar()) return;
  for (;;) {
    int n = w.areaOf(v.str());
    if (n >= 0) {
      // areaOf() answers 0 for "M" and for "0"; like a number above 65535, both lead to the lowest
      // free area. Only a negative answer goes on to the report.
      w.select(n < 1 || n > WorkAreas::kMaxArea ? w.lowestFree() : n);
      return;
    }
    // Retry goes round again and looks the alias up anew, so it is found if it was bound in the
    // meantime.
    if (dbcmd::raise(rt, EG_NOALIAS, 1002, WorkAreas::normalizeAlias(LTRIM(v.str())), true, false, "BASE") !=
        ErrorAction::Retry)
      return;
  }
}

int SELECT(CoreRuntime& rt) { return workAreas(rt).current(); }

int SELECT(CoreRuntime& rt, std::string_view alias) {
  int n = workAreas(rt).areaOf(alias);
  // 0 means that no area is named, as area numbers begin at 1; an unknown alias, "M" and a number
  // above 65535 all give it.
  return n < 0 || n > WorkAreas::kMaxArea ? 0 : n;
}

bool USED(CoreRuntime& rt) { return workAreas(rt).cur() != nullptr; }

std::string ALIAS(CoreRuntime& rt, int area) {
  WorkAreas& w = workAreas(rt);
  WorkArea* t = w.at(area == 0 ? w.current() : area);
  return t ? t->alias() : std::string();
}

void DBCLOSEAREA(CoreRuntime& rt) {
  WorkAreas& w = workAreas(rt);
  // No need() here: release() closes a table only if there is one, so a free area is not reported.
  w.release(w.current());
}

void DBCLOSEALL(CoreRuntime& rt) { workAreas(rt).closeAll(rt); }

// --- movement and state ----------------------------------------------------------

void DBGOTOP(CoreRuntime& rt) {
  if (WorkArea* t = need(rt, "DBGOTOP")) t->goTop();
}

void DBGOBOTTOM(CoreRuntime& rt) {
  if (WorkArea* t = need(rt, "DBGOBOTTOM")) t->goBottom();
}

void DBGOTO(CoreRuntime& rt, const Value& rec) {
  WorkArea* t = need(rt, "DBGOTO");
  if (!t) return;
  if (rec.isNil()) {
    dbcmd::raise(rt, EG_ARG, 1003, "DBGOTO");
    return;
  }
  t->goToId(rec);
}

void DBSKIP(CoreRuntime& rt, long n) {
  if (WorkArea* t = need(rt, "DBSKIP")) t->skip(n);
}

bool DBEOF(CoreRuntime& rt) {
  WorkArea* t = workAreas(rt).cur();
  // True on a free area, so a loop that runs until the end of the table stops at once.
  return t ? t->eof() : true;
}

bool DBBOF(CoreRuntime& rt) {
  WorkArea* t = workAreas(rt).cur();
  return t ? t->bof() : true;
}

bool FOUND(CoreRuntime& rt) {
  WorkArea* t = workAreas(rt).cur();
  return t ? t->found() : false;
}

bool DELETED(CoreRuntime& rt) {
  WorkArea* t = workAreas(rt).cur();
  // Preset, so a free area answers false without a report; RECNO and RECCOUNT preset their 0 in
  // the same way.
  bool d = false;
  if (t) t->deleted(d);
  return d;
}

long RECNO(CoreRuntime& rt) {
  WorkArea* t = workAreas(rt).cur();
  uint32_t n = 0;
  if (t) t->recordNumber(n);
  return long(n);
}

long RECCOUNT(CoreRuntime& rt) {
  WorkArea* t = workAreas(rt).cur();
  uint32_t n = 0;
  if (t) t->recordCount(n);
  return long(n);
}

bool DBSEEK(CoreRuntime& rt, const Value& key, const Value& soft, const Value& last) {
  WorkArea* t = need(rt, "DBSEEK");
  if (!t) return false;
  if (key.isNil()) {
    dbcmd::raise(rt, EG_ARG, 1001, "DBSEEK");
    return false;
  }
  bool s = soft.isLogical() ? soft.log() : rt.settings.on(SET_SOFTSEEK);
  t->seek(s, key, last.log());
  // The answer is the table's found flag, not the result of seek() itself.
  return t->found();
}

void DBEVAL(CoreRuntime& rt, const std::function<void()>& action, const std::function<bool()>& forCond,
            const std::function<bool()>& whileCond, const Value& next, const Value& record, const Value& rest) {
  WorkAreas& w = workAreas(rt);
  WorkArea* t = need(rt, "DBEVAL");
  if (!t) return;
  if (!action || !(next.isNil() || next.isNumber()) || !(record.isNil() || record.isNumber()) ||
      !(rest.isNil() || rest.isLogical())) {
    dbcmd::raise(rt, EG_ARG, 2019, "DBEVAL");
    return;
  }
  int area = w.current();
  // `record` decides the start first. Otherwise the table goes to the top only when neither a
  // count, a while condition nor `rest` is given; with any of these the pass starts at the current
  // record.
  if (!record.isNil()) {
    if (!t->goToId(record)) return;
  } else if (next.isNil() && !whileCond && !rest.log()) {
    if (!t->goTop()) return;
  }
  long count = next.isNil() ? 0 : long(next.num());
  // The count is cut to a whole number, so 0.9 becomes 0 and runs nothing, as do zero and negative
  // counts.
  if (!next.isNil() && count < 1) return;
  // The callbacks may close the table or select other areas; the table is
  // looked up again by its area after each of them.
  while ((t = w.at(area)) && !t->eof()) {
    if (whileCond && !whileCond()) break;
    // A record that fails the for condition still uses up one of `next`: with a count of 5 and two
    // matches, five records are visited and `action` runs twice.
    if (!forCond || forCond()) action();
    if (!record.isNil()) break;
    // Tested before the skip, so the table stays on the last record visited: a count of 3 from
    // record 10, in record order, ends on 12.
    if (!next.isNil() && --count == 0) break;
    if (!(t = w.at(area)) || !t->skip(1)) break;
  }
}

int FIELDPOS(CoreRuntime& rt, std::string_view name) {
  WorkArea* t = workAreas(rt).cur();
  return t ? t->fieldPos(name) : 0;
}

// --- orders -------------------------------------------------------------------------

void DBCREATEINDEX(CoreRuntime& rt, std::string_view file, std::string_view keyText,
                   const std::function<Value()>& keyExpr, const Value& unique) {
  WorkArea* t = need(rt, "DBCREATEINDEX");
  if (!t) return;
  if (file.empty() || keyText.empty()) {
    dbcmd::raise(rt, EG_ARG, 1006, "ORDCREATE");
    return;
  }
  OrderCreateInfo info;
  info.bag = std::string(file);
  info.keyText = std::string(keyText);
  info.keyExpr = keyExpr;
  info.unique = unique.isLogical() ? unique.log() : rt.settings.on(SET_UNIQUE);
  t->orderCreate(info);
}

void ORDLISTCLEAR(CoreRuntime& rt) {
  if (WorkArea* t = need(rt, "ORDLISTCLEAR")) t->orderListClear();
}

void ORDLISTADD(CoreRuntime& rt, const Value& file) {
  WorkArea* t = need(rt, "ORDLISTADD");
  if (!t) return;
  if (!file.isChar()) {
    dbcmd::raise(rt, EG_ARG, 1006, "ORDLISTADD");
    return;
  }
  int before = t->orderCount();
  if (!t->orderListAdd(file.str())) return;
  // Only the first order added to an empty list takes the focus and moves the table to its top;
  // later ones leave both as orderListAdd() left them.
  if (before == 0 && t->orderCount() > 0) {
    std::string old;
    t->orderListFocus(Value(1), old);
    t->goTop();
  }
}

// --- commit and the network-error flag --------------------------------------------------

void DBCOMMITALL(CoreRuntime& rt) {
  WorkAreas& w = workAreas(rt);
  int was = w.current();
  for (int n : w.used()) {
    // Each table is current while it flushes; the area selected before the loop comes back at the
    // end.
    w.select(n);
    if (WorkArea* t = w.at(n)) t->flush();
  }
  w.select(was);
}

bool NETERR(CoreRuntime& rt) { return rt.netErr; }

bool NETERR(CoreRuntime& rt, bool set) {
  bool old = rt.netErr;
  rt.netErr = set;
  return old;
}

// --- field access by name -----------------------------------------------------------------

namespace {

bool isFieldAlias(std::string_view alias) {
  std::string a = WorkAreas::normalizeAlias(LTRIM(alias));
  return a == "FIELD" || a == "_FIELD";
}

bool isMemvarAlias(std::string_view alias) {
  std::string a = WorkAreas::normalizeAlias(LTRIM(alias));
  // "M" must be caught here before an area lookup, where that letter means area 0.
  return a == "M" || a == "MEMVAR";
}

// Selects the area an alias names for the life of the object and restores
// the previous one afterwards (also when the access ends the program).
class AliasScope {
 public:
  AliasScope(CoreRuntime& rt, std::string_view alias) : w_(workAreas(rt)), prev_(w_.current()) {
    for (;;) {
      // Digits are off, so "12" is looked up as an alias and not taken as area 12. "M" would give
      // 0 and fail the range test below.
      int n = w_.areaOf(alias, false);
      if (n >= 1 && n <= WorkAreas::kMaxArea) {
        w_.select(n);
        ok_ = true;
        return;
      }
      if (dbcmd::raise(rt, EG_NOALIAS, 1002, WorkAreas::normalizeAlias(LTRIM(alias)), true, false, "BASE") !=
          ErrorAction::Retry)
        return;
    }
  }
  // Runs after a failed lookup too, where it only selects the area that was current before.
  ~AliasScope() { w_.select(prev_); }
  bool ok() const { return ok_; }

 private:
  // Must stay declared before prev_: members are initialised in this order, and prev_ is read
  // through w_.
  WorkAreas& w_;
  int prev_;
  bool ok_ = false;
};

// The current table's field by name; BASE/1003 (retry looks again) when there is none.
int currentField(CoreRuntime& rt, std::string_view name, WorkArea*& t) {
  for (;;) {
    // Fetched anew each round, since the error handler may have opened or selected another table
    // before it answers Retry. The position returned belongs to the table left in `t`.
    t = workAreas(rt).cur();
    int i = t ? t->fieldPos(name) : 0;
    if (i) return i;
    // A free area ends here as well, so field access reports the missing name and not need()'s
    // 2001. Giving up returns 0, which readCurrent() turns into a nil Value and writeCurrent()
    // into no write.
    if (dbcmd::raise(rt, EG_NOVAR, 1003, UPPER(ALLTRIM(name)), true, false, "BASE") != ErrorAction::Retry) return 0;
  }
}

Value readCurrent(CoreRuntime& rt, std::string_view name) {
  WorkArea* t = nullptr;
  Value v;
  if (int i = currentField(rt, name, t)) t->getValue(i, v);
  return v;
}

void writeCurrent(CoreRuntime& rt, std::string_view name, const Value& v) {
  WorkArea* t = nullptr;
  if (int i = currentField(rt, name, t)) t->putValue(i, v);
}

Value readMemvar(CoreRuntime& rt, std::string_view name) {
  for (;;) {
    if (Value* m = rt.memvars.find(name)) return *m;
    if (dbcmd::raise(rt, EG_NOVAR, 1003, UPPER(ALLTRIM(name)), true, false, "BASE") != ErrorAction::Retry)
      return Value();
  }
}

}  // namespace

Value fieldGet(CoreRuntime& rt, std::string_view alias, std::string_view name) {
  if (alias.empty()) return rt.var(name);
  if (isFieldAlias(alias)) return readCurrent(rt, name);
  if (isMemvarAlias(alias)) return readMemvar(rt, name);
  AliasScope scope(rt, alias);
  // The result is built before `scope` is destroyed, so the field is read in the alias's area and
  // the old area is back when the caller goes on.
  return scope.ok() ? readCurrent(rt, name) : Value();
}

void fieldPut(CoreRuntime& rt, std::string_view alias, std::string_view name, const Value& v) {
  // An empty alias differs from fieldGet(): the write goes straight to a field of the current
  // table, while a read follows rt.var().
  if (alias.empty() || isFieldAlias(alias)) return writeCurrent(rt, name, v);
  if (isMemvarAlias(alias)) return rt.memvars.assign(name, v);
  AliasScope scope(rt, alias);
  if (scope.ok()) writeCurrent(rt, name, v);
}
