// The replacement pass four ways, against one independent model.
//
// The pass finds each target row's mapping row either from the answers made
// while the mapping's index is built or by a seek through the tree, and it
// takes each row either as field bytes or the general way, every name looked
// up and every field a value. Whatever way it goes, the tables it leaves and
// the lines it writes must be the same, and they must be what the reference
// floor (bench/floor_*: plain C++ on the table bytes, no part of the table
// engine) computes for the same tables. The tables are generated: target
// code fields narrower than, as wide as and wider than the mapping's, new
// codes shorter and longer than the target's field, old codes that fill
// their field, deleted rows on both sides, rows repeated around record
// 10000 (whose STR(RECNO(), 4) is "****"), chains, blank, tab and
// leading-blank codes, held-back rows. The screen is tall enough to keep
// every line, so a line that differs anywhere shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/floor_mapping.h"
#include "bench/floor_rewrite.h"
#include "bench/sample_rng.h"
#include "console/headless_terminal.h"
#include "job/mapkod_main.h"
#include "job/zmien_indeks.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbfntx_area.h"
#include "tests/support/testing.h"
#include "tools/table_writer.h"

namespace {

namespace fs = std::filesystem;

struct Widths {
  const char* name;
  int mapMag, mapIndeks, newIndeks, sww;
  int targetMag, targetIndeks;
  uint64_t seed;
  bool equal() const { return mapMag == targetMag && mapIndeks == targetIndeks; }
};

void PrintTo(const Widths& w, std::ostream* os) { *os << w.name; }

using floorbench::Rng;

std::string fit(std::string s, int width) {
  s.resize(size_t(width), ' ');
  return s;
}

// A code of 1..width characters, half of them filling the field, now and
// then with bytes above 127.
std::string code(Rng& r, int width, char first) {
  int n = r.percent(50) ? width : 1 + int(r.below(uint32_t(width)));
  std::string s(1, first);
  static const char kChars[] = "0123456789ABCDEFGHJKLMNPRSTUWXYZ";
  while (int(s.size()) < n) s += r.percent(3) ? char(0xA5 + r.below(20)) : kChars[r.below(sizeof kChars - 1)];
  return s.substr(0, size_t(width));
}

struct MapRow {
  std::string mag, indeks, newIndeks;
};

constexpr int kMappingRows = 10400;
constexpr int kAsRows = 700;
constexpr int kDowRows = 2600;

std::vector<ColumnSpec> mappingColumns(const Widths& w) {
  return {{"MAG", 'C', w.mapMag},         {"INDEKS", 'C', w.mapIndeks}, {"NAZWA", 'C', 20},
          {"NEW_INDEKS", 'C', w.newIndeks}, {"ILOSC", 'N', 10, 2},        {"SWW", 'C', w.sww}};
}

std::vector<MapRow> writeMapping(Runtime& rt, const Widths& w, Rng& r) {
  std::vector<MapRow> rows;
  TableWriter t(rt, "MAPKOD.DBF", mappingColumns(w));
  for (int n = 1; n <= kMappingRows; ++n) {
    MapRow m;
    if (n >= 10000 && r.percent(30)) {
      // The code of a row below 1000 or within 1000-9999: in the index,
      // "****" puts this row between them.
      m = rows[size_t(r.percent(50) ? r.below(999) : 999 + r.below(9000))];
    } else if (n > 1 && r.percent(12)) {
      m = rows[r.below(uint32_t(rows.size()))];
    } else {
      m.mag = std::string(1, char('1' + r.below(3)));
      m.indeks = code(r, w.mapIndeks, 'A');
    }
    uint32_t p = r.below(100);
    if (p < 4) m.newIndeks = "";
    else if (p < 6) m.newIndeks = "\t \t";
    else if (p < 9) m.newIndeks = " " + code(r, w.newIndeks, 'L');
    else if (p < 11) m.newIndeks = "\t" + code(r, w.newIndeks, 'T');
    else if (p < 21 && !rows.empty()) m.newIndeks = rows[r.below(uint32_t(rows.size()))].indeks;  // a chain
    else m.newIndeks = code(r, w.newIndeks, 'N');
    p = r.below(100);
    std::string sww = p < 6 ? "X" : p < 7 ? "\t" : "";
    t.add({fit(m.mag, w.mapMag), fit(m.indeks, w.mapIndeks), "Pozycja " + std::to_string(n),
           fit(m.newIndeks, w.newIndeks), double(n % 97), sww},
          r.percent(4));
    m.mag = fit(m.mag, w.mapMag);
    m.indeks = fit(m.indeks, w.mapIndeks);
    rows.push_back(m);
  }
  return rows;
}

// MAG and INDEKS of a target row at the target's widths: mostly a mapping
// row's (often one from around record 10000), sometimes its new code, its
// code in another warehouse, or an unknown code.
void targetCodes(const Widths& w, Rng& r, const std::vector<MapRow>& rows, std::string& mag, std::string& indeks) {
  const MapRow& m = r.percent(25) ? rows[size_t(9900 + r.below(kMappingRows - 9900))] : rows[r.below(kMappingRows)];
  uint32_t p = r.below(100);
  if (p < 36) {
    // The mapping's warehouse and code as one text, split at the target's
    // widths: the seek text then begins like the mapping row's key also
    // where the target's fields divide it differently.
    std::string text = fit(m.mag + m.indeks, w.targetMag + w.targetIndeks);
    mag = text.substr(0, size_t(w.targetMag));
    indeks = text.substr(size_t(w.targetMag));
    return;
  }
  if (p < 72) mag = m.mag, indeks = m.indeks;
  else if (p < 80) mag = m.mag, indeks = m.newIndeks;
  else if (p < 88) mag = m.mag[0] == '3' ? "1" : std::string(1, char(m.mag[0] + 1)), indeks = m.indeks;
  else mag = "2", indeks = code(r, w.targetIndeks, 'Z');
  mag = fit(mag, w.targetMag);
  indeks = fit(indeks, w.targetIndeks);
}

void writeTargets(Runtime& rt, const Widths& w, Rng& r, const std::vector<MapRow>& rows) {
  std::string mag, indeks;
  {
    TableWriter t(rt, "AS.DBF", {{"MAG", 'C', w.targetMag}, {"INDEKS", 'C', w.targetIndeks}, {"NAZWA", 'C', 12}});
    for (int n = 1; n <= kAsRows; ++n) {
      targetCodes(w, r, rows, mag, indeks);
      t.add({mag, indeks, "Towar"}, r.percent(3));
    }
  }
  // In DOW.DBF MAG and INDEKS are not neighbours.
  TableWriter t(rt, "DOW.DBF",
                {{"NR_DOK", 'C', 6}, {"MAG", 'C', w.targetMag}, {"ILOSC", 'N', 8, 2}, {"INDEKS", 'C', w.targetIndeks}});
  for (int n = 1; n <= kDowRows; ++n) {
    targetCodes(w, r, rows, mag, indeks);
    t.add({"WZ" + std::to_string(n % 50), mag, double(n % 13), indeks}, r.percent(3));
  }
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one way of the pass left: the three tables, the screen's rows down
// to the cursor, and the cursor.
struct Outcome {
  std::string mapping, as, dow;
  std::vector<std::string> screen;
  int row = 0, col = 0;
  PassWays ways;
  bool answersMade = false;
  std::vector<ErrorReport> reports;
};

constexpr int kScreenRows = 4000, kScreenCols = 120;

class PassPathsTest : public ::testing::TestWithParam<Widths> {
 protected:
  // The start-up settings of MAIN.
  static void jobSettings(Runtime& rt) {
    SET(rt, SET_FILECASE, "LOWER");
    SET(rt, SET_DIRCASE, "LOWER");
    SET(rt, SET_TRIMFILENAME, true);
    SET(rt, SET_DELETED, "ON");
  }

  void generate(const Widths& w) {
    source_ = fs::path(dir_.path()) / "source";
    fs::create_directories(source_);
    fs::current_path(source_);
    Runtime rt;
    recordErrors(rt);
    installStorage(rt);
    jobSettings(rt);
    Rng r{w.seed * 0x9E3779B97F4A7C15ull + 7};
    std::vector<MapRow> rows = writeMapping(rt, w, r);
    writeTargets(rt, w, r, rows);
    DBCLOSEALL(rt);
    fs::current_path(dir_.path());
  }

  fs::path copyOf(const std::string& name) {
    fs::path to = fs::path(dir_.path()) / name;
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(source_)) fs::copy_file(e.path(), to / e.path().filename());
    return to;
  }

  static std::string file(const fs::path& dir, const char* upper) {
    return floorbench::findFileNoCase(dir.string(), upper);
  }

  // The pass as MAIN runs it after "T": the mapping under its index on
  // warehouse and old code, then as.dbf and dow.dbf in area 2.
  // With `sharedMapping` the mapping table is opened shared (the program
  // always holds it for sole use): then nothing about its records may be
  // kept, and the field-bytes row reads every found record afresh.
  Outcome runJob(const std::string& name, bool answers, bool fieldBytes, bool sharedMapping) {
    fs::path at = copyOf(name);
    fs::current_path(at);
    Outcome out;
    {
      Runtime rt(std::make_unique<HeadlessTerminal>(kScreenRows, kScreenCols));
      RecordingErrors& errors = recordErrors(rt);
      registerJob(rt);
      jobSettings(rt);
      workAreas(rt).shortcuts.seekAnswers = answers;
      workAreas(rt).shortcuts.fieldBytes = fieldBytes;
      rt.screen.clearAll();
      if (sharedMapping) SET(rt, SET_EXCLUSIVE, false);
      openMappingByOldCode(rt);
      SET(rt, SET_EXCLUSIVE, true);
      auto* mapping = dynamic_cast<DbfNtxArea*>(workAreas(rt).at(1));
      out.answersMade = mapping && mapping->answersSeeks();
      for (const char* target : {"as", "dow"}) {
        DBSELECTAREA(rt, Value("2"));
        EXPECT_TRUE(DBUSEAREA(rt, false, {}, target, "aaa"));
        ZMIEN_INDEKS(rt, &out.ways);
        DBCLOSEAREA(rt);
      }
      DBCLOSEALL(rt);
      for (int r = 0; r <= rt.screen.row(); ++r) out.screen.push_back(rt.screen.rowText(r));
      out.row = rt.screen.row();
      out.col = rt.screen.col();
      out.reports = errors.reports;
    }
    fs::current_path(dir_.path());
    out.mapping = fileBytes(file(at, "MAPKOD.DBF"));
    out.as = fileBytes(file(at, "AS.DBF"));
    out.dow = fileBytes(file(at, "DOW.DBF"));
    return out;
  }

  // The floor's pass over copies of the same tables: the tables it leaves
  // and the screen those lines make from a cleared screen.
  Outcome runFloor(floorbench::PassCounts& as, floorbench::PassCounts& dow) {
    fs::path at = copyOf("floor");
    Outcome out;
    std::string why;
    floorbench::Mapping mapping;
    EXPECT_TRUE(mapping.load(file(at, "MAPKOD.DBF"), why)) << why;
    mapping.useStoredMarks();
    floorbench::Lookups lookups(mapping);
    std::vector<std::string> lines;
    EXPECT_TRUE(floorbench::rewriteTarget(file(at, "AS.DBF"), mapping, lookups, as, why, &lines)) << why;
    EXPECT_TRUE(floorbench::rewriteTarget(file(at, "DOW.DBF"), mapping, lookups, dow, why, &lines)) << why;
    out.screen.push_back(std::string(kScreenCols, ' '));
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), size_t(kScreenCols));
      out.screen.push_back(l + std::string(kScreenCols - std::min(l.size(), size_t(kScreenCols)), ' '));
    }
    out.row = int(lines.size());
    out.col = lines.empty() ? 0 : int(lines.back().size());
    out.mapping = fileBytes(file(at, "MAPKOD.DBF"));
    out.as = fileBytes(file(at, "AS.DBF"));
    out.dow = fileBytes(file(at, "DOW.DBF"));
    return out;
  }

  TempDir dir_;
  fs::path source_;
};

// The first differing line of two screens, for the failure message.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "row " + std::to_string(i) + ":\n  [" + x + "]\n  [" + y + "]";
  }
  return "none";
}

void expectSame(const Outcome& got, const Outcome& model, const std::string& what) {
  EXPECT_TRUE(got.mapping == model.mapping) << what << ": MAPKOD.DBF differs";
  EXPECT_TRUE(got.as == model.as) << what << ": AS.DBF differs";
  EXPECT_TRUE(got.dow == model.dow) << what << ": DOW.DBF differs";
  EXPECT_TRUE(got.screen == model.screen) << what << ": screens differ, " << firstDifference(got.screen, model.screen);
  EXPECT_EQ(got.row, model.row) << what;
  EXPECT_EQ(got.col, model.col) << what;
}

TEST_P(PassPathsTest, EveryWayLeavesTheFloorsTablesAndLines) {
  const Widths& w = GetParam();
  generate(w);
  floorbench::PassCounts as, dow;
  Outcome model = runFloor(as, dow);
  // The data reach the rules they are there for.
  EXPECT_GT(as.replaced + dow.replaced, 20u);
  EXPECT_GT(as.held + dow.held, 0u);
  EXPECT_GT(dow.deleted, 0u);
  if (w.equal()) {
    EXPECT_GT(dow.noCode, 0u);
    EXPECT_GT(dow.keysReordered, 0u);  // a row from 10000 on came first for its code
  }
  // The pass visits the live target rows (deleted ones are hidden).
  const uint64_t rows = uint64_t(as.rows - as.deleted) + (dow.rows - dow.deleted);
  struct Way {
    const char* name;
    bool answers, fieldBytes, sharedMapping;
  };
  for (Way way : {Way{"answers, field bytes", true, true, false}, Way{"seeks, field bytes", false, true, false},
                  Way{"answers, values", true, false, false}, Way{"seeks, values", false, false, false},
                  Way{"shared mapping, field bytes", true, true, true},
                  Way{"shared mapping, values", true, false, true}}) {
    SCOPED_TRACE(way.name);
    Outcome got = runJob(way.name, way.answers, way.fieldBytes, way.sharedMapping);
    EXPECT_TRUE(got.reports.empty());
    expectSame(got, model, way.name);
    // Each way was taken as asked: answers exist exactly when asked for on
    // a table held for sole use, and with equal widths the field-bytes rows
    // took their answers.
    const bool answers = way.answers && !way.sharedMapping;
    EXPECT_EQ(got.answersMade, answers);
    if (way.fieldBytes) {
      EXPECT_EQ(got.ways.fieldBytes, rows);
      EXPECT_EQ(got.ways.values, 0u);
      if (answers && w.equal()) EXPECT_GT(got.ways.answered, 0u);
      else EXPECT_EQ(got.ways.answered, 0u);
    } else {
      EXPECT_EQ(got.ways.values, rows);
      EXPECT_EQ(got.ways.fieldBytes, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PassPathsTest,
    ::testing::Values(Widths{"equal", 1, 8, 8, 1, 1, 8, 1}, Widths{"equal_new_code_narrower", 1, 10, 6, 1, 1, 10, 2},
                      Widths{"equal_new_code_wider_wide_sww", 2, 7, 12, 3, 2, 7, 3},
                      Widths{"target_code_narrower", 1, 8, 8, 1, 1, 6, 4},
                      Widths{"target_code_wider", 1, 8, 6, 1, 1, 10, 5},
                      Widths{"same_length_other_split", 1, 8, 8, 1, 2, 7, 6},
                      Widths{"target_warehouse_wider", 1, 6, 5, 2, 3, 6, 7}),
    [](const ::testing::TestParamInfo<Widths>& i) { return std::string(i.param.name); });

}  // namespace
