#include "job/mapkod_main.h"

#include "calc/kalkulator.h"
#include "config/config.h"
#include "console/console.h"
#include "console/gets.h"
#include "core/plus.h"
#include "core/text.h"
#include "job/przywroc_kody.h"
#include "job/zdublowane.h"
#include "job/zmien_indeks.h"
#include "pdf/pdf_zenta.h"
#include "print/register_print.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"
#include "storage/rollback_journal.h"
#include "ui/helpers.h"
#include "ui/okno.h"
#include "viewer/export_commands.h"
#include "viewer/print_commands.h"
#include "viewer/view_druk.h"

void registerJob(Runtime& rt) {
  if (!rt.areas) installStorage(rt);
  registerViewer(rt);
  registerExport(rt);
  registerCalc(rt);
  registerPrint(rt);
  registerPrintCommands(rt);
  registerPdfProcs(rt);
  rt.procs.add("ZDUBLOWANE", [](Runtime& r, ProcArgs&) {
    ZDUBLOWANE(r);
    return Value();
  });
  rt.procs.add("ZMIEN_INDEKS", [](Runtime& r, ProcArgs&) { return Value(ZMIEN_INDEKS(r)); });
}

void openMappingByOldCode(Runtime& rt) {
  DBSELECTAREA(rt, Value("1"));
  DBUSEAREA(rt, false, {}, "mapkod");
  askForPassAnswers(rt);
  // The record number in the key keeps rows of one warehouse and old code
  // apart and in record order, so a seek on warehouse + code finds the first.
  DBCREATEINDEX(rt, "mapkod", "mag+indeks+STR(RECNO(),4)", [&] {
    Value key = plus(rt, fieldGet(rt, "", "MAG"), fieldGet(rt, "", "INDEKS"));
    return plus(rt, key, Value(STR(double(RECNO(rt)), 4)));
  });
  ORDLISTCLEAR(rt);
  ORDLISTADD(rt, Value("mapkod"));
}

void replaceIn(Runtime& rt, std::string_view file, const std::shared_ptr<RollbackJournal>& journal) {
  DBSELECTAREA(rt, Value("2"));
  std::string name(file);
  if (!FILE_X(rt, name + ".DBF")) return;
  if (DBUSEAREA(rt, false, {}, name, "aaa") && journal) {
    // Every change of the table is journalled before it is made.
    auto* table = dynamic_cast<DbfArea*>(workAreas(rt).cur());
    if (!table || !journal->attach(*table)) {
      rt.raise({.subsystem = "DBFNTX", .gencode = EG_WRITE, .subcode = 1011, .filename = journal->fileName(),
                .oscode = journal->error()});
      DBCLOSEAREA(rt);
      return;
    }
  }
  ZMIEN_INDEKS(rt);
  DBCLOSEAREA(rt);
}

void MAIN(Runtime& rt) {
  Proc p(rt, "MAIN");
  p.at(__LINE__);
  SET(rt, SET_FILECASE, "LOWER");
  SET(rt, SET_DIRCASE, "LOWER");
  SET(rt, SET_TRIMFILENAME, true);
  SET(rt, SET_DELETED, "ON");

  p.at(__LINE__);
  rt.screen.clearAll();
  READKILL(rt);  // a cleared screen drops pending fields

  // A pass that an earlier run did not finish is undone first.
  p.at(__LINE__);
  if (!PRZYWROC_KODY(rt)) rt.quit(1);

  p.at(__LINE__);
  if (!FILE_X(rt, "MAPKOD.DBF")) {
    rt.out.qout(rt, {});
    rt.out.qout(rt, {Value("Brak pliku mapkod.dbf")});
    rt.out.qout(rt, {});
    return;
  }
  // Workstation, printer, mail server and calculator column for the viewer
  // and its commands.
  p.at(__LINE__);
  createConfigPublics(rt);

  p.at(__LINE__);
  rt.memvars.declarePrivate("PLIK", Value("zdublowa.prn"));
  rt.memvars.declarePrivate(kMarksComplete, Value(false));
  VIEW_DRUK(rt, "Zdublowane", rt.var("PLIK").str());

  // Marks the report could not make whole would have the pass merge item
  // codes: it is not offered, and the targets stay as they are.
  p.at(__LINE__);
  if (const Value* marked = rt.memvars.find(kMarksComplete); !marked || !marked->log()) {
    messageWindow(rt, {"Nie udalo sie oznaczyc duplikatow,", "as.dbf i dow.dbf zostaja bez zmian.",
                       "Zamknij inny program i uruchom ponownie."});
    INKEY(rt, 0);
    rt.quit(1);
  }

  p.at(__LINE__);
  if (!OKNO(rt, "Podmienic ?", " ")) return;

  p.at(__LINE__);
  openMappingByOldCode(rt);
  // The pass over both tables is one transaction: should this run not get
  // to its end, the next one undoes it before anything else.
  p.at(__LINE__);
  std::shared_ptr<RollbackJournal> journal = startPassJournal(rt);
  p.at(__LINE__);
  replaceIn(rt, "as", journal);
  p.at(__LINE__);
  replaceIn(rt, "dow", journal);
  p.at(__LINE__);
  finishPassJournal(rt, *journal);

  p.at(__LINE__);
  DBCLOSEALL(rt);
  DBSELECTAREA(rt, Value(1));
}
