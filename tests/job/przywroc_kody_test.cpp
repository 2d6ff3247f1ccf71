// A pass that an earlier run left unfinished (its journal mapkod.jrn still
// there) is undone before the job, which then ends exactly as one
// uninterrupted run; a table held elsewhere or changed since ends the
// program with a window that says so, every file untouched.
#include "job/przywroc_kody.h"

#include <filesystem>
#include <map>
#include <memory>

#include "job/mapkod_main.h"
#include "job_fixture.h"
#include "storage/areas.h"
#include "storage/dbf_area.h"
#include "storage/rollback_journal.h"
#include "tools/sample_data.h"

namespace {

const char* const kTables[] = {"MAPKOD.DBF", "AS.DBF", "DOW.DBF"};

class RestoreTest : public JobTest {
 protected:
  RestoreTest() { registerJob(rt); }

  std::map<std::string, std::string> tables() {
    std::map<std::string, std::string> out;
    for (const char* t : kTables) out[t] = dir.read(t);
    return out;
  }
  void put(const std::map<std::string, std::string>& t) {
    for (const auto& [name, bytes] : t) dir.write(name, bytes);
  }

  // The sample tables, and what one uninterrupted run makes of them.
  void sampleAndOneRun() {
    // The stock-keeping application's files keep whatever case it gave them
    // (MAIN sets lower case for the files it makes).
    SET(rt, SET_FILECASE, "MIXED");
    SET(rt, SET_DIRCASE, "MIXED");
    ASSERT_TRUE(writeSmallSample(rt, "."));
    original = tables();
    ASSERT_EQ(runMain({27, 't'}), 0);
    oneRun = tables();
    ASSERT_NE(oneRun["DOW.DBF"], original["DOW.DBF"]);
    put(original);
    DBCLOSEALL(rt);
  }

  // A pass cut off after it changed DOW.DBF: the journal stays.
  void interruptedPass() {
    int code = 0;
    std::shared_ptr<RollbackJournal> j = RollbackJournal::create(rt, kPassJournal, code);
    ASSERT_TRUE(j) << code;
    ASSERT_TRUE(DBUSEAREA(rt, false, {}, "DOW.DBF", "aaa"));
    ASSERT_TRUE(j->attach(*static_cast<DbfArea*>(workAreas(rt).cur())));
    for (int r : {1, 2, 5, 9}) {
      DBGOTO(rt, Value(r));
      fieldPut(rt, "FIELD", "INDEKS", Value("HALF" + std::to_string(r)));
    }
    DBCLOSEAREA(rt);
    ASSERT_TRUE(dir.exists("mapkod.jrn"));
    ASSERT_NE(dir.read("DOW.DBF"), original["DOW.DBF"]);
  }

  std::map<std::string, std::string> original, oneRun;
};

TEST_F(RestoreTest, AnInterruptedPassIsUndoneFirstAndTheRunEndsAsOneUninterruptedRun) {
  sampleAndOneRun();
  interruptedPass();
  // Enter for the window that says the codes were restored.
  EXPECT_EQ(runMain({13, 27, 't'}), 0);
  EXPECT_TRUE(errors->reports.empty());
  EXPECT_FALSE(dir.exists("mapkod.jrn"));
  EXPECT_EQ(tables(), oneRun);
}

TEST_F(RestoreTest, AnsweredNoAfterTheUndoingTheTablesAreAsBeforeThePass) {
  sampleAndOneRun();
  interruptedPass();
  EXPECT_EQ(runMain({13, 27, 'n'}), 0);
  EXPECT_EQ(dir.read("AS.DBF"), original["AS.DBF"]);
  EXPECT_EQ(dir.read("DOW.DBF"), original["DOW.DBF"]);
  EXPECT_FALSE(dir.exists("mapkod.jrn"));
}

TEST_F(RestoreTest, AHeldOrChangedTableEndsTheProgramWithEveryFileUntouched) {
  struct Case {
    const char* what;
    const char* line2;
    const char* line3;
  };
  const Case cases[] = {
      {"held", "dow.dbf jest otwarty w innym programie.", "Zamknij go i uruchom program ponownie."},
      {"changed", "dow.dbf zmienil sie od przerwania.", "Plik mapkod.jrn zostaje bez zmian."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("mapkod.jrn");
    sampleAndOneRun();
    interruptedPass();
    std::unique_ptr<Runtime> other;
    if (std::string(c.what) == "held") {
      other = std::make_unique<Runtime>();
      ASSERT_GE(other->files.open("DOW.DBF", FO_READWRITE | FO_SHARED), 0);
    } else {
      dir.write("DOW.DBF", dir.read("DOW.DBF") + "x");
    }
    std::map<std::string, std::string> before = tables();
    std::string journal = dir.read("mapkod.jrn");
    EXPECT_EQ(runMain({13}), 1);
    EXPECT_NE(screenRow(16).find("Nie moge przywrocic kodow:"), std::string::npos) << screenRow(16);
    EXPECT_NE(screenRow(17).find(c.line2), std::string::npos) << screenRow(17);
    EXPECT_NE(screenRow(18).find(c.line3), std::string::npos) << screenRow(18);
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(dir.read("mapkod.jrn"), journal);
    EXPECT_TRUE(errors->reports.empty());
  }
}

}  // namespace
