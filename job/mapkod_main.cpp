#include "job/mapkod_main.h"

#include "platform/runtime.h"
#include "platform/set.h"
#include "ui/helpers.h"

void registerJob(Runtime&) {}

void MAIN(Runtime& rt) {
  Proc p(rt, "MAIN");
  p.at(__LINE__);
  SET(rt, SET_FILECASE, "LOWER");
  SET(rt, SET_DIRCASE, "LOWER");
  SET(rt, SET_TRIMFILENAME, true);
  SET(rt, SET_DELETED, "ON");

  p.at(__LINE__);
  rt.screen.clearAll();
  rt.memvars.assign("GETLIST", Value(Array{}));  // a cleared screen drops pending fields

  p.at(__LINE__);
  if (!FILE_X(rt, "MAPKOD.DBF")) {
    rt.out.qout(rt, {});
    rt.out.qout(rt, {Value("Brak pliku mapkod.dbf")});
    rt.out.qout(rt, {});
    return;
  }
}
