// The pass is offered only after a duplicate report that made its marks
// whole. When something failed while the report ran and the user answered
// Default (the index mapkod_.ntx held by another program, the mapping table
// held, its temporary sort file refused), or it was answered quietly (an
// open refused as held), the report is still shown, then a window tells why
// nothing is renumbered, and the run ends with exit code 1: renumbering with
// marks made in record order, or not stored, would merge two old codes into
// one new code. AS.DBF and DOW.DBF keep every byte.
//
// An error of the index build's sort reaches the screen as the standard
// error report (the alert, with Quit, Retry and Default) like any other,
// although line output goes into the report file while the report runs.
#include <filesystem>
#include <functional>

#include "job_fixture.h"
#include "runtime/console_errors.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/script_terminal.h"
#include "tools/sample_data.h"

namespace {

const std::vector<std::string> kRefusal = {"Nie udalo sie oznaczyc duplikatow,", "as.dbf i dow.dbf zostaja bez zmian.",
                                           "Zamknij inny program i uruchom ponownie."};

// One run of MAIN on its own runtime, over `fs`, on a terminal that keeps a
// picture of every wait for a key.
struct JobRun {
  explicit JobRun(os::FileSystem& fs) : rt(std::make_unique<ScriptTerminal>(), fs) { registerJob(rt); }
  ~JobRun() {
    try {
      rt.areas->closeAll(rt);
    } catch (const ProgramEnd&) {
    }
  }
  ScriptTerminal& term() { return static_cast<ScriptTerminal&>(rt.terminal()); }
  int main(std::initializer_list<int> keys) { return runMainWith(rt, term(), keys); }
  bool everShown(const std::string& text) {
    for (const ScreenShot& s : term().shots)
      for (const std::string& row : s.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
  }
  std::string row(int r) {
    std::string s = rt.screen.rowText(r);
    size_t a = s.find_first_not_of(" \xBA"), b = s.find_last_not_of(" \xBA");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  Runtime rt;
};

class IncompleteMarksTest : public ::testing::Test {
 protected:
  // The tables as the test wrote them.
  void remember() {
    as = dir.read("AS.DBF");
    dow = dir.read("DOW.DBF");
    ASSERT_FALSE(as.empty());
    ASSERT_FALSE(dow.empty());
  }
  void expectRefused(JobRun& run, int code) {
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(run.everShown("| NEW_INDEKS |")) << "the report is shown as always";
    EXPECT_FALSE(run.everShown("Podmienic ?")) << "the pass was offered";
    EXPECT_EQ((std::vector<std::string>{run.row(16), run.row(17), run.row(18)}), kRefusal);
    EXPECT_TRUE(dir.read("AS.DBF") == as) << "AS.DBF changed";
    EXPECT_TRUE(dir.read("DOW.DBF") == dow) << "DOW.DBF changed";
  }

  TempDir dir;
  std::string as, dow;
};

// How the report is kept from its marks, each answered Default (or quietly).
struct Obstacle {
  const char* label;
  // Sets it up on the sample; may hold files in `held` or fail calls of `fs`.
  std::function<void(FaultyFileSystem& fs, std::vector<std::unique_ptr<os::File>>& held)> setUp;
  // The report every run must have met.
  const char* expected;
  bool allQuiet;  // only quiet reports: nobody was asked anything
};

void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.label; }

class IncompleteMarks : public IncompleteMarksTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(IncompleteMarks, TheReportShowsAndThePassIsNotOffered) {
  {
    Runtime writer;
    ASSERT_TRUE(writeSmallSample(writer, "."));
  }
  remember();
  FaultyFileSystem fs;
  std::vector<std::unique_ptr<os::File>> held;
  GetParam().setUp(fs, held);
  JobRun run(fs);
  RecordingErrors& errors = recordErrors(run.rt);
  // Esc leaves the viewer; "t" would answer "Podmienic ?".
  expectRefused(run, run.main({27, 't'}));
  std::vector<std::string> seen;
  bool quiet = true;
  for (const ErrorReport& r : errors.reports) {
    seen.push_back(r.text());
    quiet = quiet && isQuietReport(r);
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), GetParam().expected), seen.end()) << testing::PrintToString(seen);
  if (GetParam().allQuiet) {
    EXPECT_TRUE(quiet) << testing::PrintToString(seen);
  }
}

// Another program's sole use of a file, as the test takes it here.
void hold(const char* name, std::vector<std::unique_ptr<os::File>>& held, bool create) {
  std::unique_ptr<os::File> f;
  os::FileSystem& fs = os::defaultFileSystem();
  int code = create ? fs.create(name, os::Share::Exclusive, f) : fs.open(name, os::Access::ReadWrite, os::Share::Exclusive, f);
  ASSERT_EQ(code, os::OS_OK) << name;
  held.push_back(std::move(f));
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, IncompleteMarks,
    ::testing::Values(
        Obstacle{"mapkod_.ntx held by another program",
                 [](FaultyFileSystem&, std::vector<std::unique_ptr<os::File>>& held) { hold("mapkod_.ntx", held, true); },
                 "Error DBFNTX/1006  Create error: mapkod_.ntx", false},
        Obstacle{"mapkod_.ntx built but its open refused as held, quietly",
                 [](FaultyFileSystem& fs, std::vector<std::unique_ptr<os::File>>&) {
                   fs.watch = [](const std::string& p) { return p.find("mapkod_.ntx") != std::string::npos; };
                   fs.only = "open";
                   fs.failAt = 1;
                   fs.fault.openCode = os::OS_SHARING_VIOLATION;
                 },
                 "Error DBFNTX/1003  Open error: mapkod_.ntx", true},
        Obstacle{"MAPKOD.DBF held by another program",
                 [](FaultyFileSystem&, std::vector<std::unique_ptr<os::File>>& held) { hold("MAPKOD.DBF", held, false); },
                 "Error DBCMD/2001  Workarea not in use: DBEVAL", false}),
    [](const auto& info) { return std::to_string(info.index); });

// The index build of a mapping table too large to sort in memory spills its
// runs into a temporary file; that file cannot be made (a full or missing
// temporary directory). The alert shows over "PROSZE CZEKAC ...".
class SortFailure : public IncompleteMarksTest {
 protected:
  SortFailure() {
    Runtime writer;
    installStorage(writer);
    EXPECT_TRUE(writeLargeSample(writer, ".", LargeSample{60000, 40, 40, 1}));
    remember();
    fs.only = "createTemp";
    fs.failAt = 1;
    fs.fault.openCode = os::OS_NO_SPACE;
  }
  // The run with the console's own error report.
  int runWithAlerts(JobRun& run, std::initializer_list<int> keys) {
    run.rt.errorHandler = std::make_unique<ConsoleErrorHandler>(run.rt);
    return run.main(keys);
  }
  bool alertShown(JobRun& run) {
    for (const ScreenShot& s : run.term().shots) {
      bool text = false, dos = false, buttons = false, waiting = false;
      for (const std::string& row : s.rows) {
        text = text || row.find("Error DBFNTX/1006  Create error: temporary file for mapkod_.ntx") != std::string::npos;
        dos = dos || row.find("(DOS Error 39)") != std::string::npos;
        buttons = buttons || (row.find(" Quit ") != std::string::npos && row.find(" Retry ") != std::string::npos &&
                              row.find(" Default ") != std::string::npos);
        waiting = waiting || row.find("PROSZE CZEKAC ...") != std::string::npos;
      }
      if (text && dos && buttons && waiting) return true;
    }
    return false;
  }

  FaultyFileSystem fs;
};

TEST_F(SortFailure, RetryBuildsTheIndexAndTheJobGoesOn) {
  JobRun run(fs);
  // Retry; Esc out of the viewer; "t" to "Podmienic ?".
  EXPECT_EQ(runWithAlerts(run, {'r', 27, 't'}), 0);
  EXPECT_TRUE(alertShown(run));
  EXPECT_EQ(fs.failures, 1);
  EXPECT_GT(fs.calls, 1) << "the index by old code was sorted through the file too";
  EXPECT_TRUE(run.everShown("Podmienic ?"));
  EXPECT_NE(dir.read("AS.DBF"), as);
}

TEST_F(SortFailure, DefaultGivesTheIndexUpAndThePassIsNotOffered) {
  JobRun run(fs);
  // Default to the sort, Default to opening the index that is not there,
  // Esc out of the viewer, a key for the window.
  expectRefused(run, runWithAlerts(run, {'d', 'd', 27, 't'}));
  EXPECT_TRUE(alertShown(run));
  EXPECT_TRUE(run.everShown("Error DBFNTX/1003  Open error: mapkod_.ntx"));
  EXPECT_FALSE(dir.exists("mapkod_.ntx")) << "a file without its tree was left";
}

TEST_F(SortFailure, QuitEndsTheProgramAfterTheAlert) {
  JobRun run(fs);
  EXPECT_EQ(runWithAlerts(run, {'q'}), 1);
  EXPECT_TRUE(alertShown(run));
  EXPECT_TRUE(dir.exists("error.log"));
  EXPECT_TRUE(dir.read("AS.DBF") == as) << "AS.DBF changed";
  EXPECT_TRUE(dir.read("DOW.DBF") == dow) << "DOW.DBF changed";
}

// A write of the temporary file, or a read of it while the runs are merged,
// fails once: reported with Retry, which repeats it, and the job goes on.
TEST_F(SortFailure, AFailedWriteOrReadOfTheTemporaryFileIsReportedWithRetry) {
  for (auto [call, gencode] : {std::pair{"writeAt", EG_WRITE}, std::pair{"readAt", EG_READ}}) {
    SCOPED_TRACE(call);
    writeFile("AS.DBF", as);
    FaultyFileSystem faulty;
    faulty.only = call;
    faulty.failAt = 1;
    // The temporary file is the one file not named relative to the data
    // directory.
    faulty.watch = [](const std::string& p) { return std::filesystem::path(p).is_absolute(); };
    JobRun run(faulty);
    RecordingErrors& errors = recordErrors(run.rt);
    errors.script = {ErrorAction::Retry};
    EXPECT_EQ(run.main({27, 't'}), 0);
    ASSERT_EQ(errors.reports.size(), 1u);
    const ErrorReport& r = errors.reports.front();
    EXPECT_EQ(r.gencode, gencode);
    EXPECT_TRUE(r.canRetry && r.canDefault);
    EXPECT_EQ(r.oscode, os::OS_NO_SPACE);
    EXPECT_EQ(faulty.failures, 1);
    EXPECT_TRUE(dir.read("AS.DBF") != as) << "AS.DBF not renumbered";
  }
}

}  // namespace
