#include "job/zdublowane.h"

#include <string>

#include "core/plus.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "storage/commands.h"

namespace {

// The header is fixed text, laid out for the usual 1/8/30/8 widths; it is not
// fitted to the table.
constexpr const char* kHeader = "M INDEKS    NAZWA                          | NEW_INDEKS |   ILOSC  ";
constexpr const char* kQuantityPicture = "@Z 999999999.999";

// What the scan remembers of the last row with a new code. An empty name
// means that row is not printed (again).
struct PreviousRow {
  Value mag = Value("");
  Value indeks = Value("");
  Value nazwa = Value("");
  Value newIndeks = Value("&^&^%&^%");
  Value ilosc = Value(0);
};

// MAG + " " + INDEKS + "  " + NAZWA + " | " + NEW_INDEKS + quantity, every
// value at its stored width. Joining a non-text field is an argument error.
Value reportLine(Runtime& rt, const Value& mag, const Value& indeks, const Value& nazwa, const Value& newIndeks,
                 const Value& ilosc) {
  Value line = plus(rt, mag, Value(" "));
  line = plus(rt, line, indeks);
  line = plus(rt, line, Value("  "));
  line = plus(rt, line, nazwa);
  line = plus(rt, line, Value(" | "));
  line = plus(rt, line, newIndeks);
  return plus(rt, line, Value(TRANSFORM(ilosc, kQuantityPicture)));
}

// The comparison rule for texts with exact comparison off.
bool sameCode(Runtime& rt, const Value& a, const Value& b) {
  if (a.isChar() && b.isChar()) return textEquals(a.str(), b.str(), rt.settings.on(SET_EXACT));
  return a.same(b);
}

}  // namespace

void ZDUBLOWANE(Runtime& rt) {
  Proc p(rt, "ZDUBLOWANE");
  const long defaults = rt.defaultsAnswered();
  p.at(__LINE__);
  DBSELECTAREA(rt, Value("1"));
  DBUSEAREA(rt, false, {}, "mapkod");
  // Every visible row starts unmarked, so a mark from an earlier run that no
  // longer holds disappears; deleted rows are passed over and keep theirs.
  p.at(__LINE__);
  DBEVAL(rt, [&] { fieldPut(rt, "FIELD", "SWW", Value("")); });
  DBGOTOP(rt);

  p.at(__LINE__);
  DBCREATEINDEX(rt, "mapkod_", "new_indeks+STR(RECNO(),4)", [&] {
    return plus(rt, fieldGet(rt, "", "NEW_INDEKS"), Value(STR(double(RECNO(rt)), 4)));
  });
  ORDLISTCLEAR(rt);
  ORDLISTADD(rt, Value("mapkod_"));
  DBGOTOP(rt);

  PreviousRow prev;
  p.at(__LINE__);
  rt.out.qqout(rt, {Value(kHeader)});
  rt.out.qout(rt, {Value(std::string(68, '-'))});

  while (!DBEOF(rt)) {
    p.at(__LINE__);
    Value newIndeks = fieldGet(rt, "", "NEW_INDEKS");
    if (EMPTY(newIndeks)) {
      DBSKIP(rt, 1);
      continue;
    }
    Value mag = fieldGet(rt, "", "MAG");
    Value indeks = fieldGet(rt, "", "INDEKS");
    Value nazwa = fieldGet(rt, "", "NAZWA");
    Value ilosc = fieldGet(rt, "", "ILOSC");
    if (sameCode(rt, newIndeks, prev.newIndeks)) {
      p.at(__LINE__);
      // The first row of a group is printed just before the second one, and
      // only when it has a name; it keeps its right to be applied.
      if (!EMPTY(prev.nazwa))
        rt.out.qout(rt, {reportLine(rt, prev.mag, prev.indeks, prev.nazwa, prev.newIndeks, prev.ilosc)});
      rt.out.qout(rt, {reportLine(rt, mag, indeks, nazwa, newIndeks, ilosc)});
      prev.mag = mag;
      prev.indeks = indeks;
      prev.newIndeks = newIndeks;
      prev.ilosc = ilosc;
      prev.nazwa = Value(std::string(30, ' '));
      fieldPut(rt, "FIELD", "SWW", Value("X"));
    } else {
      prev.mag = mag;
      prev.indeks = indeks;
      prev.nazwa = nazwa;
      prev.newIndeks = newIndeks;
      prev.ilosc = ilosc;
    }
    DBSKIP(rt, 1);
  }
  p.at(__LINE__);
  DBGOTOP(rt);
  for (int i = 0; i < 20; ++i) rt.out.qout(rt, {});
  rt.out.qout(rt, {Value("\f")});
  rt.out.qout(rt, {});
  if (rt.defaultsAnswered() == defaults) rt.memvars.assign(kMarksComplete, Value(true));
}
