// Power cuts at every sync point of the whole job, and of the run that
// undoes an interrupted pass, each followed by the next run: the tables must
// end exactly as one uninterrupted run leaves them.
//
// The job runs on a crash file system (tests/support/crash_file_system.h)
// that records every write, truncation, entry change and sync. For each cut
// point of the run (just before each sync, after the last write ahead of it;
// just after each sync; the end), the disk model gives the states a power
// cut there can leave: every unsynced change lost; all kept; data lost but
// entries kept and the other way round; each directory's entry changes kept
// up to each count; and a few random states in which each file loses, keeps
// or tears its unsynced pages (each 4 KiB page any version it went through)
// and each directory keeps a random number of its entry changes. Each state
// (once, however many cuts give it) is laid on a fresh memory file system and
// the next run goes on it (Enter for the window of an undone pass when
// mapkod.jrn is there, then Esc and T): it must end with code 0, without an
// error report, without mapkod.jrn, and with MAPKOD.DBF, AS.DBF and DOW.DBF
// byte-identical to one uninterrupted run, or, where the state already holds
// the finished pass (AS.DBF and DOW.DBF as one run leaves them), to two; to
// two always once the cut came after the run deleted its journal, since a
// pass the run took as done may never be undone (its commit must be durable
// before the deletion).
// The mapping has chains (new codes that are old codes too), so a pass that
// renumbered a row twice shows.
//
// Then three states cut in the pass, with batches on the disk to undo, are
// each the start of a recovery run, itself cut at every sync point, and a third
// run goes on each of those states, with the same demand.
//
// Each state is named by its cut and its choice (the random ones by their
// seed); everything is seeded, so a failure repeats. POWER_CUT_SEED (a
// number) changes the random choices, POWER_CUT_SAMPLES the number of random
// states per cut, and POWER_CUT_CASE (a part of a state's name, as a failure
// prints it) runs only the states so named.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "console/headless_terminal.h"
#include "job/mapkod_main.h"
#include "job_fixture.h"
#include "os/portable/memory_file_system.h"
#include "runtime/runtime.h"
#include "storage/areas.h"
#include "tests/support/crash_file_system.h"
#include "tools/table_writer.h"

namespace {

using crash::Files;

// Blocks and batches of 1 KiB: the small tables go out in some twenty batches,
// each after its own journal sync, and span several 4 KiB pages.
constexpr size_t kBatch = 1024;
constexpr const char* kJournal = "mapkod.jrn";

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 0) : fallback;
}

// A mapping with what the pass tells apart (duplicated new codes, blank and
// leading-blank new codes, deleted rows, two rows for one old code) and with
// chains; target rows with mapped, chained, unknown and deleted codes.
Files makeTables() {
  os::MemoryFileSystem fs;
  {
    Runtime rt(nullptr, fs);
    installStorage(rt);
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFF; };
    auto code = [](char c, uint32_t n) {
      char s[16];
      std::snprintf(s, sizeof s, "%c%04u", c, n);
      return std::string(s);
    };
    constexpr uint32_t kCodes = 240;
    {
      TableWriter t(rt, "MAPKOD.DBF", kMappingColumns);
      for (uint32_t i = 0; i < kCodes; ++i) {
        std::string mag(1, char('1' + i % 2)), now = code('K', i);
        std::string fresh = i % 4 == 0 ? code('K', i + 2)      // a chain: the new code is an old one
                            : i % 13 == 5 ? code('N', i - 1)  // the same new code as the row before
                            : i % 31 == 7 ? ""                // no new code
                            : i % 37 == 9 ? " " + code('N', i)
                                          : code('N', i);
        t.add({mag, now, "Pozycja " + std::to_string(i), fresh, double(i % 50), ""}, i % 29 == 11);
        if (i % 41 == 2) t.add({mag, now, "Druga", code('M', i), 1.0, ""});
      }
    }
    auto target = [&](const char* file, int rows) {
      TableWriter t(rt, file, targetColumns());
      for (int r = 0; r < rows; ++r) {
        const uint32_t x = next();
        std::string mag(1, char('1' + x % 3));  // warehouse 3 is in no mapping row
        t.add({r + 1, mag, code('K', (x >> 2) % (kCodes + 20)), "opis"}, x % 43 == 0);
      }
    };
    target("AS.DBF", 300);
    target("DOW.DBF", 900);
  }
  return crash::snapshot(fs);
}

struct RunResult {
  int code = 0;
  std::vector<std::string> reports;
  size_t keysLeft = 0;
};

// One whole run as the program makes it: the undoing window's Enter when a
// journal waits, Esc out of the viewer, "t" to "Podmienic ?". Every error
// report is recorded and ends the run.
RunResult runJob(os::FileSystem& fs, bool journalWaiting) {
  class Failing : public ErrorHandler {
   public:
    explicit Failing(std::vector<std::string>& out) : out_(out) {}
    ErrorAction handle(const ErrorReport& r) override {
      out_.push_back(r.text() + " " + r.dosLine());
      throw ProgramEnd{3};
    }

   private:
    std::vector<std::string>& out_;
  };
  RunResult result;
  Runtime rt(nullptr, fs);
  rt.errorHandler = std::make_unique<Failing>(result.reports);
  registerJob(rt);
  workAreas(rt).blockLimits.batch = kBatch;
  auto& keys = static_cast<HeadlessTerminal&>(rt.terminal());
  if (journalWaiting) keys.pushKey(13);
  keys.pushKeyAfter(27, 10);
  keys.pushKeyAfter('t', 20);
  try {
    MAIN(rt);
  } catch (const ProgramEnd& e) {
    result.code = e.code;
  }
  try {
    rt.areas->closeAll(rt);
  } catch (const ProgramEnd& e) {
    if (result.code == 0) result.code = e.code;
  }
  result.keysLeft = keys.pending();
  return result;
}

Files runOn(const Files& files, RunResult* result = nullptr) {
  os::MemoryFileSystem fs;
  for (const auto& [path, bytes] : files) fs.put(path, bytes);
  RunResult r = runJob(fs, files.count(kJournal) > 0);
  if (result) *result = r;
  return crash::snapshot(fs);
}

std::string get(const Files& f, const std::string& name) {
  auto it = f.find(name);
  return it == f.end() ? std::string() : it->second;
}

bool sameTargets(const Files& a, const Files& b) {
  return get(a, "AS.DBF") == get(b, "AS.DBF") && get(a, "DOW.DBF") == get(b, "DOW.DBF");
}

size_t syncPoints(const std::vector<crash::Event>& events) {
  size_t n = 0;
  for (const crash::Event& e : events) n += e.kind == crash::Event::Sync || e.kind == crash::Event::SyncDir;
  return n;
}

// The double itself, on files small enough to follow by hand.
class CrashFileSystemTest : public ::testing::Test {
 protected:
  using Data = crash::DiskModel::Choice::Data;

  std::unique_ptr<os::File> make(const std::string& name) {
    std::unique_ptr<os::File> f;
    EXPECT_EQ(fs.createNew(name, os::Share::Exclusive, f), os::OS_OK);
    return f;
  }
  static void put(os::File& f, int64_t at, const std::string& bytes) {
    EXPECT_EQ(f.writeAt(at, bytes.data(), int64_t(bytes.size())).bytes, int64_t(bytes.size()));
  }
  crash::DiskModel now() {
    crash::DiskModel disk(fs.initial());
    disk.replayTo(fs.events(), fs.events().size());
    return disk;
  }

  crash::CrashFileSystem fs{Files{{"old", "kept"}}};
};

TEST_F(CrashFileSystemTest, UnsyncedWritesAreLostKeptOrTornPageByPageAndTheSizeFollowsThePages) {
  auto f = make("a");
  const std::string x(3 * 4096, 'x');
  put(*f, 0, x);
  ASSERT_EQ(f->commit(), os::OS_OK);
  ASSERT_EQ(fs.syncDirectory(""), os::OS_OK);
  // One write over the three pages and into a fourth, not synced.
  const std::string y(3 * 4096 + 100, 'y');
  put(*f, 0, y);
  crash::DiskModel disk = now();
  EXPECT_EQ(disk.afterPowerCut({Data::None, -1, "", false, 0}).at("a"), x);
  EXPECT_EQ(disk.afterPowerCut({Data::All, -1, "", false, 0}).at("a"), y);
  bool mixed = false, grown = false, short_ = false;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    const std::string a = disk.afterPowerCut({Data::Random, -1, "", false, seed}).at("a");
    ASSERT_TRUE(a.size() == x.size() || a.size() == y.size()) << a.size();
    // The fourth page's bytes come with the size that holds them.
    if (a.size() == y.size()) {
      EXPECT_EQ(a.substr(3 * 4096), std::string(100, 'y'));
    }
    for (size_t p = 0; p < 3; ++p) {
      const std::string page = a.substr(p * 4096, 4096);
      EXPECT_TRUE(page == std::string(4096, 'x') || page == std::string(4096, 'y')) << "page " << p << " torn inside";
    }
    mixed = mixed || (a.find('x') != std::string::npos && a.find('y') != std::string::npos);
    grown = grown || a.size() == y.size();
    short_ = short_ || a.size() == x.size();
  }
  EXPECT_TRUE(mixed && grown && short_);
}

TEST_F(CrashFileSystemTest, APageHoldsAnyVersionItWentThrough) {
  auto f = make("a");
  ASSERT_EQ(f->commit(), os::OS_OK);
  ASSERT_EQ(fs.syncDirectory(""), os::OS_OK);
  put(*f, 0, "1111");
  put(*f, 0, "22");
  put(*f, 2, "33");
  crash::DiskModel disk = now();
  std::set<std::string> seen;
  for (uint64_t seed = 1; seed <= 400; ++seed) seen.insert(disk.afterPowerCut({Data::Random, -1, "", false, seed}).at("a"));
  // Never "3333" nor "2211" patterns that no moment had; every moment shows.
  EXPECT_EQ(seen, (std::set<std::string>{"", "1111", "2211", "2233"}));
}

TEST_F(CrashFileSystemTest, EntriesNeedTheirDirectorySyncAndARenameIsAtomic) {
  auto f = make("j.tmp");
  put(*f, 0, "journal");
  ASSERT_EQ(f->commit(), os::OS_OK);
  ASSERT_EQ(fs.rename("j.tmp", "j"), os::OS_OK);
  ASSERT_EQ(fs.remove("old"), os::OS_OK);
  crash::DiskModel disk = now();
  std::set<std::string> shapes;
  for (const crash::DiskModel::State& s : disk.statesAtCut(6, 7)) {
    std::string shape;
    for (const auto& [name, bytes] : s.files) shape += name + "=" + bytes + " ";
    shapes.insert(shape);
    EXPECT_FALSE(s.files.count("j.tmp") && s.files.count("j")) << s.label;
  }
  // Nothing, the temporary name, the final name, then the removal, in order.
  EXPECT_EQ(shapes, (std::set<std::string>{"old=kept ", "j.tmp=journal old=kept ", "j=journal old=kept ", "j=journal "}));
  ASSERT_EQ(fs.syncDirectory("."), os::OS_OK);
  crash::DiskModel synced = now();
  for (const crash::DiskModel::State& s : synced.statesAtCut(6, 7)) {
    EXPECT_EQ(s.files, (Files{{"j", "journal"}})) << s.label;
  }
}

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seed = envNumber("POWER_CUT_SEED", 0x5EED);
    samples = int(envNumber("POWER_CUT_SAMPLES", 4));
    only = std::getenv("POWER_CUT_CASE") ? std::getenv("POWER_CUT_CASE") : "";
    std::cout << "power-cut seed " << seed << " (POWER_CUT_SEED), " << samples
              << " random states per cut (POWER_CUT_SAMPLES)" << (only.empty() ? "" : ", only \"" + only + "\"")
              << std::endl;
    initial = makeTables();
    RunResult r;
    once = runOn(initial, &r);
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(r.reports.empty()) << r.reports.front();
    twice = runOn(once);
    ASSERT_NE(get(once, "AS.DBF"), get(initial, "AS.DBF"));
    ASSERT_NE(get(once, "DOW.DBF"), get(initial, "DOW.DBF"));
    // A second pass must show: the chains move rows once more.
    ASSERT_NE(get(twice, "AS.DBF"), get(once, "AS.DBF"));
    ASSERT_NE(get(twice, "DOW.DBF"), get(once, "DOW.DBF"));
  }

  // Runs `start` on the crash file system; it must end as one run does.
  // Answers the recorded file system.
  std::unique_ptr<crash::CrashFileSystem> record(const Files& start, const std::string& what) {
    auto fs = std::make_unique<crash::CrashFileSystem>(start);
    RunResult r = runJob(*fs, start.count(kJournal) > 0);
    EXPECT_EQ(r.code, 0) << what;
    EXPECT_TRUE(r.reports.empty()) << what << ": " << (r.reports.empty() ? "" : r.reports.front());
    const Files end = fs->current();
    EXPECT_TRUE(sameTargets(end, once)) << what << " does not end as one uninterrupted run";
    EXPECT_EQ(end.count(kJournal), 0u) << what;
    return fs;
  }

  // The next run on one state after a power cut, and what it must give:
  // one uninterrupted run's tables; two runs' where the state holds the
  // finished pass and no journal; either where it holds the finished pass
  // and a journal (a commit cut short, or one marked done), but two runs'
  // once the cut came after the run deleted its journal (`finished`): the
  // run took its pass as done, so no later run may undo it.
  void nextRun(const Files& state, const std::string& what, bool finished) {
    RunResult r;
    const Files end = runOn(state, &r);
    ++runs;
    const bool passOnDisk = sameTargets(state, once);
    const bool journal = state.count(kJournal) > 0;
    std::string fault;
    if (r.code != 0 || !r.reports.empty()) {
      fault = "the run ended with " + std::to_string(r.code) + (r.reports.empty() ? "" : ": " + r.reports.front());
    } else if (r.keysLeft != 0) {
      fault = "the run ended before it read its keys";
    } else if (end.count(kJournal)) {
      fault = "mapkod.jrn is left";
    } else {
      auto endsAs = [&](const Files& want) {
        return get(end, "MAPKOD.DBF") == get(want, "MAPKOD.DBF") && sameTargets(end, want);
      };
      const bool twoRuns = passOnDisk && (!journal || finished);
      const bool good = twoRuns      ? endsAs(twice)
                        : passOnDisk ? endsAs(once) || endsAs(twice)
                                     : endsAs(once);
      if (!good) {
        for (const char* t : {"MAPKOD.DBF", "AS.DBF", "DOW.DBF"})
          if (get(end, t) != get(twoRuns ? twice : once, t)) fault += std::string(" ") + t;
        fault = "differs from " + std::string(twoRuns ? "two runs:" : "one uninterrupted run:") +
                fault + (journal ? " (the state has mapkod.jrn" : " (the state has no journal") +
                (sameTargets(state, initial) ? ", the tables before the pass)" : passOnDisk ? ", the pass done)" : ")");
      }
    }
    if (fault.empty()) return;
    ++failures;
    if (failures <= 12) ADD_FAILURE() << what << ": " << fault;
  }

  // Every cut of a recorded run, every state of each (once), the next run
  // on each. `keep` sees each state first (to pick starts for later).
  void cutEverywhere(const crash::CrashFileSystem& fs, const std::string& run,
                     const std::function<void(const Files&, const std::string&)>& keep = nullptr) {
    crash::DiskModel disk(fs.initial());
    const std::vector<crash::Cut> cuts = fs.cuts();
    // Events recorded up to the last deletion of the journal: the one that
    // ends the run's pass (a recovery run deletes the undone journal first).
    size_t deleted = SIZE_MAX;
    for (size_t i = 0; i < fs.events().size(); ++i)
      if (fs.events()[i].kind == crash::Event::Remove && fs.events()[i].name == kJournal) deleted = i + 1;
    for (size_t c = 0; c < cuts.size(); ++c) {
      disk.replayTo(fs.events(), cuts[c].events);
      const uint64_t cutSeed = seed * 0x9E3779B97F4A7C15ull + (uint64_t(++cutsTried) << 1);
      for (const crash::DiskModel::State& s : disk.statesAtCut(samples, cutSeed)) {
        ++states;
        if (!seen.insert(std::hash<std::string>()(flatten(s.files))).second) continue;
        const std::string what = run + ", cut " + std::to_string(c + 1) + " of " + std::to_string(cuts.size()) +
                                 " (" + cuts[c].label + "), " + s.label;
        if (keep) keep(s.files, what);
        if (only.empty() || what.find(only) != std::string::npos) nextRun(s.files, what, cuts[c].events >= deleted);
      }
    }
    cutPoints += cuts.size();
  }

  static std::string flatten(const Files& f) {
    std::string s;
    for (const auto& [path, bytes] : f) s += path + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    return s;
  }

  uint64_t seed = 0;
  int samples = 0;
  std::string only;  // runs only the states whose name holds this
  Files initial, once, twice;
  std::set<size_t> seen;
  size_t cutPoints = 0, states = 0, runs = 0, failures = 0;
  uint64_t cutsTried = 0;
};

TEST_F(PowerCutTest, EveryCutOfTheJobAndOfTheUndoingEndsAsOneUninterruptedRun) {
  const auto started = std::chrono::steady_clock::now();
  auto job = record(initial, "the job");
  const size_t jobSyncs = syncPoints(job->events());

  // Starts for the recovery runs: the first state with pass changes on the
  // disk to undo, the one with the most, and the first random one with
  // DOW.DBF neither as before nor as after the pass (torn in its middle).
  Files first, most, torn;
  std::string firstName, mostName, tornName;
  size_t mostChanged = 0;
  auto changedBytes = [&](const Files& f) {
    size_t n = 0;
    for (const char* t : {"AS.DBF", "DOW.DBF"}) {
      const std::string a = get(f, t), b = get(initial, t);
      for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    }
    return n;
  };
  cutEverywhere(*job, "the job", [&](const Files& f, const std::string& what) {
    if (!f.count(kJournal) || sameTargets(f, initial)) return;
    const size_t n = changedBytes(f);
    if (first.empty()) first = f, firstName = what;
    if (n > mostChanged) most = f, mostName = what, mostChanged = n;
    if (torn.empty() && what.find("random") != std::string::npos && get(f, "DOW.DBF") != get(initial, "DOW.DBF") &&
        get(f, "DOW.DBF") != get(once, "DOW.DBF"))
      torn = f, tornName = what;
  });
  const size_t jobCuts = cutPoints, jobStates = states, jobRuns = runs;
  ASSERT_FALSE(first.empty()) << "no cut left pass changes on the disk";

  size_t recoverySyncs = 0;
  ASSERT_FALSE(torn.empty()) << "no random state left pass changes on the disk";
  const struct {
    const Files& files;
    std::string name, from;
  } starts[] = {{first, "recovery of the first state with changes", firstName},
                {most, "recovery of the state with the most changes", mostName},
                {torn, "recovery of a torn state", tornName}};
  for (const auto& start : starts) {
    std::cout << start.name << ": " << start.from << std::endl;
    auto recovery = record(start.files, start.name);
    recoverySyncs += syncPoints(recovery->events());
    cutEverywhere(*recovery, start.name);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "job: " << jobSyncs << " sync points, " << jobCuts << " cuts, " << jobStates << " states, "
            << jobRuns << " next runs; recoveries: " << recoverySyncs << " sync points, " << cutPoints - jobCuts
            << " cuts, " << states - jobStates << " states, " << runs - jobRuns << " third runs; " << failures
            << " failed; " << seconds << " s" << std::endl;
  EXPECT_EQ(failures, 0u);
}

}  // namespace
