#include "job/zmien_indeks.h"

#include "console/console.h"
#include "core/plus.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "storage/commands.h"

namespace {

// NEW_INDEKS != " " under the comparison rule for texts: true exactly when the
// code does not begin with a blank, so a leading blank means "no new code".
bool givesNewCode(Runtime& rt, const Value& code) {
  return code.isChar() && !textEquals(code.str(), " ", rt.settings.on(SET_EXACT));
}

Value joined(Runtime& rt, std::initializer_list<Value> parts) {
  Value out = Value("");
  for (const Value& v : parts) out = plus(rt, out, v);
  return out;
}

}  // namespace

bool ZMIEN_INDEKS(Runtime& rt) {
  Proc p(rt, "ZMIEN_INDEKS");
  p.at(__LINE__);
  DBSELECTAREA(rt, Value("2"));
  DBGOTOP(rt);
  const Value area1("1"), area2("2");
  while (!DBEOF(rt)) {
    p.at(__LINE__);
    // The seek text is aaa->MAG + aaa->INDEKS; area 2 is still current here,
    // so reading them before the switch reads the same fields without an
    // alias lookup per row.
    Value key = plus(rt, fieldGet(rt, "FIELD", "MAG"), fieldGet(rt, "FIELD", "INDEKS"));
    DBSELECTAREA(rt, area1);
    DBSEEK(rt, key);
    if (FOUND(rt)) {
      Value newIndeks = fieldGet(rt, "MAPKOD", "NEW_INDEKS");
      if (givesNewCode(rt, newIndeks)) {
        if (EMPTY(fieldGet(rt, "", "SWW"))) {
          p.at(__LINE__);
          DBSELECTAREA(rt, area2);
          fieldPut(rt, "FIELD", "INDEKS", newIndeks);
          // The code as stored (cut to the field), then the new code in full.
          rt.out.qout(rt, {joined(rt, {Value("zmieniam "), fieldGet(rt, "", "INDEKS"), Value(" <- "), newIndeks})});
        } else {
          // Held back by the duplicate mark: say so and give the user a
          // moment to read it.
          p.at(__LINE__);
          rt.out.qout(rt, {joined(rt, {Value("zmieniam "), fieldGet(rt, "", "INDEKS"), Value(" <- "), newIndeks,
                                       Value("       NIE ZMIENIE")})});
          INKEY(rt, 1);
        }
      }
    }
    p.at(__LINE__);
    DBSELECTAREA(rt, area2);
    DBSKIP(rt, 1);
  }
  return true;
}
