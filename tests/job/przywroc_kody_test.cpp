// A pass that an earlier run left unfinished (its journal mapkod.jrn still
// there) is undone before the job, which then ends exactly as one
// uninterrupted run; but only when the undoing is proved right. A table held
// elsewhere, one that may not be written, one changed since, a damaged or
// foreign journal: each ends the program with a window that says what and
// what to do, every file untouched. A committed journal means nothing to
// undo.
#include "job/przywroc_kody.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "job/mapkod_main.h"
#include "job_fixture.h"
#include "storage/areas.h"
#include "storage/dbf_area.h"
#include "storage/journal_format.h"
#include "storage/rollback_journal.h"
#include "tests/storage/journal_bytes.h"
#include "tests/support/faulty_file_system.h"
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

  // Whether any screen row shows `text`.
  bool shows(const std::string& text) {
    for (int row = 0; row < 25; ++row)
      if (screenRow(row).find(text) != std::string::npos) return true;
    return false;
  }
  std::string screen() {
    std::string s;
    for (int row = 0; row < 25; ++row) s += screenRow(row) + "\n";
    return s;
  }

  std::map<std::string, std::string> original, oneRun;
};

// A file system on which every `call` ("open", "remove") of the file `path`
// fails with `code`.
void failEvery(FaultyFileSystem& fs, const std::string& path, const char* call, int code) {
  // The name as the program spells it: on Windows it is not looked up in
  // the directory, whose names differ from it in case only.
  fs.watch = [path](const std::string& p) {
    return p.size() == path.size() && std::equal(p.begin(), p.end(), path.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  fs.only = call;
  fs.failAt = 1;
  fs.sticky = true;
  fs.fault.openCode = fs.fault.ioCode = code;
}

// Where DOW.DBF keeps the INDEKS of record `r` (from 1).
size_t indeksAt(const std::string& table, int r) {
  const auto* b = reinterpret_cast<const uint8_t*>(table.data());
  size_t offset = 1;
  for (size_t d = 32; b[d] != 0x0D; d += 32) {
    if (table.compare(d, 7, std::string("INDEKS\0", 7)) == 0) break;
    offset += b[d + 16];
  }
  return le::get16(b + 8) + size_t(r - 1) * le::get16(b + 10) + offset;
}

TEST_F(RestoreTest, AnInterruptedPassIsUndoneFirstAndTheRunEndsAsOneUninterruptedRun) {
  sampleAndOneRun();
  interruptedPass();
  // Enter for the window that says the codes were restored.
  EXPECT_EQ(runMain({13, 27, 't'}), 0);
  EXPECT_TRUE(errors->reports.empty());
  EXPECT_FALSE(dir.exists("mapkod.jrn"));
  EXPECT_EQ(tables(), oneRun);
}

// A user who put back the tables of a backup taken before the run, over the
// half-renumbered ones, gets one uninterrupted run all the same.
TEST_F(RestoreTest, TheTablesBeforeTheRunPutBackOverHalfRenumberedOnesEndAsOneRun) {
  sampleAndOneRun();
  interruptedPass();
  put(original);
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

TEST_F(RestoreTest, ATableHeldElsewhereEndsTheProgramWithEveryFileUntouched) {
  sampleAndOneRun();
  interruptedPass();
  Runtime other;
  ASSERT_TRUE(other.files.open("DOW.DBF", FO_READWRITE | FO_SHARED));
  std::map<std::string, std::string> before = tables();
  std::string journal = dir.read("mapkod.jrn");
  EXPECT_EQ(runMain({13}), 1);
  EXPECT_NE(screenRow(16).find("Nie moge przywrocic kodow:"), std::string::npos) << screenRow(16);
  EXPECT_NE(screenRow(17).find("dow.dbf jest otwarty w innym programie."), std::string::npos) << screenRow(17);
  EXPECT_NE(screenRow(18).find("Zamknij go i uruchom program ponownie."), std::string::npos) << screenRow(18);
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(dir.read("mapkod.jrn"), journal);
  EXPECT_TRUE(errors->reports.empty());
}

// What a user can do to the files between an interrupted run and the next:
// each time the undoing cannot be proved right, the next run writes nothing,
// keeps the journal, says what it found and what to do, and ends.
TEST_F(RestoreTest, AnUndoingThatCannotBeProvedRightWritesNothing) {
  const std::vector<std::string> advice = {"Niczego nie zmienilem.", "Plik mapkod.jrn zostaje bez zmian.",
                                           "Odtworz as.dbf i dow.dbf z kopii sprzed podmieniania",
                                           "albo sprawdz je i usun mapkod.jrn."};
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a record edited by another program",
       [this] {
         std::string dow = dir.read("DOW.DBF");
         dow.replace(indeksAt(dow, 2), 8, "EDITED  ");
         dir.write("DOW.DBF", dow);
       },
       {"dow.dbf zmienil sie od przerwania.", "Zmienione rekordy w dow.dbf: 1."}},
      // A copy from elsewhere, of the same size, its records in reverse.
      {"a table of the same size, records in another order",
       [this] {
         std::string dow = original["DOW.DBF"];
         const size_t first = indeksAt(dow, 1) - 1, length = indeksAt(dow, 2) - indeksAt(dow, 1);
         const size_t count = (dow.size() - first) / length;
         std::string reversed = dow.substr(0, first);
         for (size_t r = count; r-- > 0;) reversed += dow.substr(first + r * length, length);
         reversed += dow.substr(first + count * length);
         ASSERT_EQ(reversed.size(), dow.size());
         dir.write("DOW.DBF", reversed);
       },
       {"dow.dbf zmienil sie od przerwania.", "Zmienione rekordy w dow.dbf: "}},
      // Another program finished the renumbering.
      {"tables another program renumbered", [this] { put(oneRun); },
       {"dow.dbf zmienil sie od przerwania.", "Zmienione rekordy w dow.dbf: "}},
      {"a table grown", [this] { dir.write("DOW.DBF", dir.read("DOW.DBF") + "x"); },
       {"dow.dbf zmienil sie od przerwania.", "dow.dbf ma inna wielkosc lub budowe."}},
      {"a table gone", [] { std::filesystem::remove("DOW.DBF"); },
       {"dow.dbf zmienil sie od przerwania.", "Brak pliku dow.dbf."}},
      {"a byte flipped early in the journal",
       [this] {
         std::string j = dir.read("mapkod.jrn");
         j[20] = char(j[20] ^ 1);
         dir.write("mapkod.jrn", j);
       },
       {"mapkod.jrn nie jest dziennikiem tego programu."}},
      {"a journal naming a file in another directory",
       [this] {
         std::filesystem::create_directory("elsewhere");
         dir.write("elsewhere/victim.txt", "a file of another program");
         journal_bytes::Journal j = journal_bytes::parse(dir.read("mapkod.jrn"));
         j.frames[0].payload = journal_bytes::renamed(j.frames[0].payload, "elsewhere/victim.txt");
         dir.write("mapkod.jrn", journal_bytes::build(j));
       },
       {"plik mapkod.jrn jest uszkodzony."}},
      {"a stray file that is no journal", [this] { dir.write("mapkod.jrn", "notatki\r\n"); },
       {"mapkod.jrn nie jest dziennikiem tego programu."}},
      {"a directory in the journal's place",
       [] {
         std::filesystem::remove("mapkod.jrn");
         std::filesystem::create_directory("mapkod.jrn");
       },
       {"mapkod.jrn nie jest zwyklym plikiem."}},
  // Windows makes links only with a privilege the tests do not have (and
  // Wine not at all).
#ifndef _WIN32
      {"a dangling link in the journal's place",
       [] {
         std::filesystem::remove("mapkod.jrn");
         std::filesystem::create_symlink("gone.jrn", "mapkod.jrn");
       },
       {"mapkod.jrn nie jest zwyklym plikiem."}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("mapkod.jrn");
    std::filesystem::remove_all("elsewhere");
    rt.screen.clearAll();
    errors->reports.clear();
    sampleAndOneRun();
    interruptedPass();
    c.change();
    const std::map<std::string, std::string> before = tables();
    const std::string journal = dir.read("mapkod.jrn");
    const bool isFile = std::filesystem::is_regular_file(std::filesystem::symlink_status("mapkod.jrn"));
    EXPECT_EQ(runMain({13}), 1);
    EXPECT_TRUE(shows("Nie moge przywrocic kodow:")) << screen();
    for (const std::string& line : c.lines) EXPECT_TRUE(shows(line)) << line << "\n" << screen();
    for (const std::string& line : advice) EXPECT_TRUE(shows(line)) << line << "\n" << screen();
    EXPECT_EQ(tables(), before);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status("mapkod.jrn")));
    if (isFile) {
      EXPECT_EQ(dir.read("mapkod.jrn"), journal);
    }
    if (std::filesystem::exists("elsewhere")) {
      EXPECT_EQ(dir.read("elsewhere/victim.txt"), "a file of another program");
    }
    EXPECT_TRUE(errors->reports.empty());
  }
}

// A table that may only be read is a matter of permissions, not of another
// program.
TEST_F(RestoreTest, ATableThatMayNotBeWrittenIsSaidToBeSo) {
  sampleAndOneRun();
  interruptedPass();
  std::map<std::string, std::string> before = tables();
  FaultyFileSystem readOnly;
  failEvery(readOnly, "DOW.DBF", "open", os::OS_ACCESS_DENIED);
  Runtime other(nullptr, readOnly);
  recordErrors(other);
  SET(other, SET_FILECASE, "LOWER");
  static_cast<HeadlessTerminal&>(other.terminal()).pushKeyAfter(13, 10);
  EXPECT_FALSE(PRZYWROC_KODY(other));
  std::string shown;
  for (int row = 0; row < 25; ++row) shown += other.screen.rowText(row) + "\n";
  EXPECT_NE(shown.find("brak prawa zapisu do dow.dbf."), std::string::npos) << shown;
  EXPECT_NE(shown.find("Popraw prawa do pliku i uruchom program ponownie."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("otwarty w innym programie"), std::string::npos) << shown;
  EXPECT_EQ(tables(), before);
  EXPECT_TRUE(dir.exists("mapkod.jrn"));
}

// The commit is the journal's header, synced before the journal is deleted:
// a run whose delete was refused (another program looking at the file at
// that moment) ends well, and the next run removes the committed journal
// and undoes nothing.
TEST_F(RestoreTest, AFinishedPassWhoseJournalCouldNotBeDeletedIsNotUndone) {
  sampleAndOneRun();
  {
    FaultyFileSystem refusing;
    failEvery(refusing, "mapkod.jrn", "remove", os::OS_SHARING_VIOLATION);
    Runtime first(nullptr, refusing);
    RecordingErrors& firstErrors = recordErrors(first);
    registerJob(first);
    auto& term = static_cast<HeadlessTerminal&>(first.terminal());
    term.pushKeyAfter(27, 10);
    term.pushKeyAfter('t', 20);
    try {
      MAIN(first);
    } catch (const ProgramEnd& e) {
      FAIL() << "ended with " << e.code;
    }
    EXPECT_TRUE(firstErrors.reports.empty());
    EXPECT_EQ(refusing.failures, 1);
  }
  ASSERT_TRUE(dir.exists("mapkod.jrn"));
  EXPECT_EQ(tables(), oneRun);
  EXPECT_EQ(runMain({27, 'n'}), 0);
  EXPECT_FALSE(dir.exists("mapkod.jrn"));
  EXPECT_EQ(dir.read("AS.DBF"), oneRun["AS.DBF"]);
  EXPECT_EQ(dir.read("DOW.DBF"), oneRun["DOW.DBF"]);
  EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
