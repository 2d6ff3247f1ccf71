// A headless runtime in a fresh directory with the job's start-up settings,
// plus helpers to write mapping and target tables and read them back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/headless_terminal.h"
#include "job/mapkod_main.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "storage/commands.h"
#include "tests/support/testing.h"
#include "tools/table_writer.h"

struct MapRow {
  std::string mag = "", indeks = "", nazwa = "", newIndeks = "";
  double ilosc = 0;
  std::string sww = "";
  bool deleted = false;
};

struct TargetRow {
  std::string mag = "", indeks = "";
  bool deleted = false;
};

inline const std::vector<ColumnSpec> kMappingColumns = {
    {"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30}, {"NEW_INDEKS", 'C', 8}, {"ILOSC", 'N', 14, 3},
    {"SWW", 'C', 1},
};

inline std::vector<ColumnSpec> targetColumns(int magWidth = 1, int indeksWidth = 8) {
  return {{"NR", 'N', 5}, {"MAG", 'C', magWidth}, {"INDEKS", 'C', indeksWidth}, {"NAZWA", 'C', 20}};
}

// Runs MAIN on `rt`, whose terminal is `term`, with the keys given typed
// one after another while the program waits, as a user would; answers the
// exit code.
inline int runMainWith(Runtime& rt, HeadlessTerminal& term, std::initializer_list<int> keys) {
  int64_t after = 0;
  for (int k : keys) term.pushKeyAfter(k, after += 10);
  try {
    MAIN(rt);
  } catch (const ProgramEnd& e) {
    return e.code;
  }
  return 0;
}

class JobTest : public ::testing::Test {
 protected:
  JobTest() {
    errors = &recordErrors(rt);
    installStorage(rt);
    SET(rt, SET_FILECASE, "LOWER");
    SET(rt, SET_DIRCASE, "LOWER");
    SET(rt, SET_TRIMFILENAME, true);
    SET(rt, SET_DELETED, "ON");
  }
  ~JobTest() override { DBCLOSEALL(rt); }

  HeadlessTerminal& term() { return static_cast<HeadlessTerminal&>(rt.terminal()); }

  // Runs MAIN with the keys given (the viewer's Esc comes first), typed
  // while the program waits, as a user would; answers the exit code. The
  // procedures must be registered (registerJob).
  int runMain(std::initializer_list<int> keys) { return runMainWith(rt, term(), keys); }

  void writeMapping(const std::vector<MapRow>& rows, const std::vector<ColumnSpec>& columns = kMappingColumns,
                    const std::string& file = "MAPKOD.DBF") {
    TableWriter t(rt, file, columns);
    ASSERT_TRUE(t.ok());
    for (const auto& r : rows) t.add({r.mag, r.indeks, r.nazwa, r.newIndeks, r.ilosc, r.sww}, r.deleted);
  }

  void writeTarget(const std::string& file, const std::vector<TargetRow>& rows,
                   const std::vector<ColumnSpec>& columns = targetColumns()) {
    TableWriter t(rt, file, columns);
    ASSERT_TRUE(t.ok());
    int n = 0;
    for (const auto& r : rows) t.add({++n, r.mag, r.indeks, "opis"}, r.deleted);
  }

  // One field of every record, deleted ones too, in record order; the
  // current area stays current.
  std::vector<std::string> column(const std::string& file, const std::string& field) {
    std::vector<std::string> out;
    int area = SELECT(rt);
    Value deleted = SET(rt, SET_DELETED, false);
    DBUSEAREA(rt, true, {}, file, "CHECK");
    for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) out.push_back(fieldGet(rt, "FIELD", field).str());
    DBCLOSEAREA(rt);
    SET(rt, SET_DELETED, deleted);
    DBSELECTAREA(rt, Value(area));
    return out;
  }

  // Runs the duplicate-code report with its line output captured the way
  // the report capture does it, and answers the report file's bytes.
  std::string captureReport(void (*report)(Runtime&)) {
    SET(rt, SET_PRINTFILE, "zdublowa.prn", false);
    SET(rt, SET_CONSOLE, false);
    SET(rt, SET_PRINTER, true);
    report(rt);
    SET(rt, SET_CONSOLE, true);
    SET(rt, SET_PRINTER, false);
    SET(rt, SET_PRINTFILE, "");
    return dir.read("zdublowa.prn");
  }

  // Screen rows without trailing blanks.
  std::string screenRow(int row) {
    std::string s = rt.screen.rowText(row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  TempDir dir;
  Runtime rt;
  RecordingErrors* errors = nullptr;
};

inline std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}
