// The whole job on the small sample data, with one file call failing in each
// run: every call of the replacement pass in turn, and every other call
// before it (the report, the marks, the index builds); about 220 calls in
// all, each tried with the user answering Quit and answering Default. Whatever fails,
// the run must end in error reports or a clean stop (ProgramEnd), never a
// crash; and after the tables are closed, as the program closes them on every
// way out, every record of AS.DBF and DOW.DBF holds its old code or the code
// the uninterrupted run gives it, every mark of MAPKOD.DBF its old or its new
// value, and every header matches its file's size.
//
// Each failing call fails in one of four ways, chosen by its number: an I/O
// error (opens refused as access denied, reads short), the disk full from
// there on (only writes, syncs and closes fail), a full disk for that call
// alone (opens refused as held by another program), a one-off I/O error at a
// write only.
#include <cstring>

#include "job_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tools/sample_data.h"

namespace {

// Calls before the pass are tried one in this many; the pass's every call.
constexpr long kStride = 2;

struct Table {
  uint32_t count = 0;
  uint16_t headerLength = 0, recordLength = 0;
  size_t size = 0;
  std::vector<std::string> values;  // one field of each record, with its deleted flag ahead
  std::string why;                  // why the bytes are not a consistent table, "" when they are
};

uint32_t le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
  return v;
}

// Reads a table straight from its bytes (not through the engine under test).
Table readTable(const std::string& bytes, const char* field) {
  Table t;
  t.size = bytes.size();
  if (bytes.size() < 32) {
    t.why = "shorter than a header";
    return t;
  }
  t.count = le(bytes, 4, 4);
  t.headerLength = uint16_t(le(bytes, 8, 2));
  t.recordLength = uint16_t(le(bytes, 10, 2));
  size_t end = size_t(t.headerLength) + size_t(t.count) * t.recordLength;
  if (bytes.size() != end && !(bytes.size() == end + 1 && bytes[end] == 0x1A)) {
    t.why = "header says " + std::to_string(end) + " bytes of records, file has " + std::to_string(bytes.size());
    return t;
  }
  size_t offset = 1, length = 0;
  for (size_t d = 32; d + 32 <= t.headerLength && bytes[d] != 0x0D; d += 32) {
    size_t len = uint8_t(bytes[d + 16]);
    if (std::strncmp(bytes.data() + d, field, 11) == 0) {
      length = len;
      break;
    }
    offset += len;
  }
  if (length == 0) {
    t.why = std::string("no field ") + field;
    return t;
  }
  for (uint32_t r = 0; r < t.count; ++r) {
    size_t at = t.headerLength + size_t(r) * t.recordLength;
    t.values.push_back(bytes.substr(at, 1) + bytes.substr(at + offset, length));
  }
  return t;
}

struct Files3 {
  std::string mapkod, as, dow;
};

class JobFaultsTest : public ::testing::Test {
 protected:
  // Writes the sample into the current directory and answers its tables.
  static Files3 sample() {
    Runtime rt;
    EXPECT_TRUE(writeSmallSample(rt, "."));
    return {readFile("MAPKOD.DBF"), readFile("AS.DBF"), readFile("DOW.DBF")};
  }

  // Lays the tables down afresh, the job's other files gone (a journal left
  // by a run that stopped in the pass would have the next run undo it first).
  static void lay(const Files3& f) {
    for (const char* gone : {"mapkod.ntx", "mapkod_.ntx", "mapkod.jrn", "zdublowa.prn", "error.log"})
      std::remove(gone);
    writeFile("MAPKOD.DBF", f.mapkod);
    writeFile("AS.DBF", f.as);
    writeFile("DOW.DBF", f.dow);
  }

  // One run of the job on `fs`: Esc out of the viewer, then "t"; the tables
  // closed afterwards whatever happened. Every report is answered as the
  // user would: with Quit when `quit`, else Default where it is allowed
  // (Quit where not); an open refused as held is passed over quietly either
  // way. Answers how it ended: 0, or the code of the ProgramEnd.
  static int runJob(FaultyFileSystem& fs, bool quit, std::vector<ErrorReport>* reports = nullptr) {
    Runtime rt(nullptr, fs);
    RecordingErrors& errors = recordErrors(rt);
    registerJob(rt);
    errors.quitAlways = quit;
    auto& term = static_cast<HeadlessTerminal&>(rt.terminal());
    term.pushKeyAfter(27, 10);
    term.pushKeyAfter('t', 20);
    int code = 0;
    try {
      MAIN(rt);
    } catch (const ProgramEnd& e) {
      code = e.code;
    }
    try {
      rt.areas->closeAll(rt);
    } catch (const ProgramEnd&) {
    }
    if (reports) *reports = errors.reports;
    return code;
  }

  TempDir dir;
};

TEST_F(JobFaultsTest, EveryFailedFileCallEndsInAReportOrACleanStopWithConsistentTables) {
  const Files3 before = sample();

  // The uninterrupted run: how many calls, and where the pass begins (the
  // mapping's index by old code is built just ahead of it).
  FaultyFileSystem fs;
  fs.logCalls = true;
  lay(before);
  ASSERT_EQ(runJob(fs, true), 0);
  const Files3 after{readFile("MAPKOD.DBF"), readFile("AS.DBF"), readFile("DOW.DBF")};
  const long total = fs.calls;
  long passStart = total + 1;
  for (size_t i = 0; i < fs.log.size(); ++i)
    if (fs.log[i].find("mapkod.ntx") != std::string::npos) {
      passStart = long(i) + 1;
      break;
    }
  ASSERT_LT(passStart, total);
  ASSERT_NE(after.as, before.as);
  ASSERT_NE(after.dow, before.dow);

  struct Checked {
    const char* file;
    const char* field;
    const std::string Files3::*bytes;
  } const checked[] = {{"MAPKOD.DBF", "SWW", &Files3::mapkod},
                       {"AS.DBF", "INDEKS", &Files3::as},
                       {"DOW.DBF", "INDEKS", &Files3::dow}};

  long runs = 0, stopped = 0, reported = 0, absorbed = 0;
  for (long k = 1; k <= total; ++k) {
    if (k < passStart && (k - 1) % kStride != 0) continue;
    for (bool quit : {true, false}) {
      ++runs;
      lay(before);
      FaultyFileSystem faulty;
      faulty.logCalls = true;
      faulty.failAt = k;
      switch (k % 4) {
        case 0: faulty.fault = {os::OS_ACCESS_DENIED, os::OS_GENERAL}; break;
        case 1: faulty.sticky = faulty.onlyWrites = true; break;
        case 2: faulty.fault = {os::OS_SHARING_VIOLATION, os::OS_NO_SPACE}; break;
        case 3: faulty.onlyWrites = true, faulty.fault.ioCode = os::OS_GENERAL; break;
      }
      std::vector<ErrorReport> reports;
      int code = runJob(faulty, quit, &reports);
      const std::string what = "call " + std::to_string(k) + " of " + std::to_string(total) + " (" +
                               (k <= long(faulty.log.size()) ? faulty.log[size_t(k - 1)] : std::string("-")) +
                               "), way " + std::to_string(k % 4) + (quit ? ", Quit" : ", Default");
      EXPECT_TRUE(code == 0 || code == 1) << what << ": exit " << code;
      // A run the table engine ended with an unrecoverable error was told
      // by the Quit lines, which error.log keeps, not by a report.
      if (code != 0) {
        ++stopped;
        EXPECT_TRUE(!reports.empty() || dir.exists("error.log")) << what << ": stopped untold";
      } else if (!reports.empty()) {
        ++reported;
      }
      // A fault nobody was told of must have changed nothing the run leaves
      // behind (a read tried again, a temporary file left over), and a failed
      // write, sync or close of a table or index is always told.
      if (faulty.failures > 0 && reports.empty() && code == 0) {
        const std::string call = faulty.failed.front();
        const bool writing = call.rfind("write", 0) == 0 || call.rfind("commit", 0) == 0 ||
                             call.rfind("close", 0) == 0 || call.rfind("truncate", 0) == 0;
        const bool table = call.find(".DBF") != std::string::npos || call.find(".ntx") != std::string::npos;
        EXPECT_FALSE(writing && table) << what << ": not reported";
        EXPECT_EQ(readFile("AS.DBF"), after.as) << what << ": not reported, yet AS.DBF differs";
        EXPECT_EQ(readFile("DOW.DBF"), after.dow) << what << ": not reported, yet DOW.DBF differs";
        ++absorbed;
      }
      for (const Checked& c : checked) {
        const Table now = readTable(readFile(c.file), c.field);
        const Table old = readTable(before.*(c.bytes), c.field);
        const Table done = readTable(after.*(c.bytes), c.field);
        ASSERT_EQ(now.why, "") << what << ": " << c.file;
        ASSERT_EQ(now.count, old.count) << what << ": " << c.file;
        // After Default the run goes on without what failed (a mark not set,
        // a table passed over), as the user chose; only Quit promises that
        // nothing else changed.
        for (size_t r = 0; quit && r < now.values.size(); ++r)
          EXPECT_TRUE(now.values[r] == old.values[r] || now.values[r] == done.values[r])
              << what << ": " << c.file << " record " << r + 1 << " holds \"" << now.values[r] << "\"";
      }
    }
  }
  // The stride reached every part of the run, and faults did what they are
  // for: some runs were stopped, others told of and gone on.
  EXPECT_GT(runs, 2 * (total - passStart));
  EXPECT_GT(stopped, 0);
  EXPECT_GT(reported, 0);
  std::printf("%ld calls in the whole run, the pass from call %ld; %ld runs with a fault, %ld stopped, %ld told "
              "and gone on, %ld absorbed without loss\n",
              total, passStart, runs, stopped, reported, absorbed);
}

}  // namespace
