// Closing the console window, logging off and shutting down. Wine turns a
// closed terminal into a kill, so these run the control handler's part
// (os/win32/console_control.h) directly, on a thread of its own as Windows
// calls it, against the program's way out (app/program.h) on a job in the
// middle of its replacement pass: the pass ends as a user break does, its
// journal kept and its tables closed, and the handler lets Windows end the
// process only after that, within the grace time Windows gives.
#include "os/win32/console_control.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/program.h"
#include "console/headless_terminal.h"
#include "job/mapkod_main.h"
#include "runtime/runtime.h"
#include "storage/commands.h"
#include "tests/support/script_terminal.h"
#include "tests/support/testing.h"
#include "tools/sample_data.h"

namespace {

using os::win32::ControlOutcome;
using os::win32::ControlRequests;

TEST(ConsoleControl, EachEventGetsItsAnswer) {
  struct Case {
    DWORD event;
    ControlOutcome outcome;
    bool breakKey, ending;
  } cases[] = {
      {CTRL_C_EVENT, ControlOutcome::Break, true, false},
      {CTRL_BREAK_EVENT, ControlOutcome::Break, true, false},
      // Nobody says done here: the handler gives up after its grace time.
      {CTRL_CLOSE_EVENT, ControlOutcome::GraceOver, false, true},
      {CTRL_LOGOFF_EVENT, ControlOutcome::GraceOver, false, true},
      {CTRL_SHUTDOWN_EVENT, ControlOutcome::GraceOver, false, true},
      {7, ControlOutcome::NotOurs, false, false},
  };
  for (const Case& c : cases) {
    ControlRequests requests;
    EXPECT_EQ(requests.onEvent(c.event, 20), c.outcome) << c.event;
    EXPECT_EQ(requests.takeBreak(), c.breakKey) << c.event;
    EXPECT_EQ(requests.ending(), c.ending) << c.event;
    // Every request wakes a wait for keys.
    EXPECT_EQ(WaitForSingleObject(requests.wakeEvent(), 0), c.outcome == ControlOutcome::NotOurs ? WAIT_TIMEOUT
                                                                                                   : WAIT_OBJECT_0)
        << c.event;
  }
}

TEST(ConsoleControl, AProgramThatIsDoneLetsTheHandlerReturnAtOnce) {
  ControlRequests requests;
  requests.done();
  EXPECT_EQ(requests.onEvent(CTRL_CLOSE_EVENT, INFINITE), ControlOutcome::EndedInTime);
  // A new run starts without the old requests.
  requests.reset();
  EXPECT_FALSE(requests.ending());
  EXPECT_EQ(requests.onEvent(CTRL_SHUTDOWN_EVENT, 20), ControlOutcome::GraceOver);
}

// The console as the program sees it when the window is closed during the
// pass: once the first replaced code is on the screen, the control handler
// runs on a thread of its own (as Windows runs it) and the terminal answers
// as the console terminal does: ending() from the handler's request, and
// restore() saying the program is done.
class ClosedConsole : public HeadlessTerminal {
 public:
  explicit ClosedConsole(ControlRequests& requests) : requests_(requests) {}
  ~ClosedConsole() override {
    if (handler_.joinable()) handler_.join();
  }

  void present(const os::ScreenImage& s, bool force) override {
    HeadlessTerminal::present(s, force);
    for (int r = 0; r < s.rows() && !passShown_; ++r) passShown_ = rowText(s, r).find("zmieniam") != std::string::npos;
  }
  bool takeBreak(bool altC) override {
    if (passShown_ && !closeSent_) {
      closeSent_ = true;
      handler_ = std::thread([this] { outcome_ = requests_.onEvent(CTRL_CLOSE_EVENT); });
      // The handler raises the request before it waits (a bounded wait, so
      // that a handler that never does fails the test instead of hanging it).
      for (int i = 0; i < 5000 && !requests_.ending(); ++i) Sleep(1);
    }
    return HeadlessTerminal::takeBreak(altC);
  }
  bool ending() const override { return requests_.ending(); }
  void restore() override {
    restored_ = true;
    requests_.done();
  }

  // Waits for the handler to return; answers what it made of the event.
  ControlOutcome handlerOutcome() {
    if (handler_.joinable()) handler_.join();
    return outcome_;
  }
  bool closed() const { return closeSent_; }
  bool restored() const { return restored_; }

 private:
  ControlRequests& requests_;
  std::thread handler_;
  std::atomic<ControlOutcome> outcome_{ControlOutcome::NotOurs};
  bool passShown_ = false;
  bool closeSent_ = false;
  bool restored_ = false;
};

// Whether no handle of this process (or another) holds the file: a table
// still open for sole use refuses every other open.
bool closedEverywhere(const std::string& name) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

TEST(ConsoleControl, ClosingTheWindowDuringThePassEndsItInOrderWithinTheGraceTime) {
  TempDir dir;
  {
    Runtime sample;
    installStorage(sample);
    ASSERT_TRUE(writeSmallSample(sample, dir.path()));
  }
  const std::string dow = dir.read("DOW.DBF");
  const std::string as = dir.read("AS.DBF");
  ASSERT_FALSE(dow.empty());

  ControlRequests requests;
  auto terminal = std::make_unique<ClosedConsole>(requests);
  ClosedConsole& console = *terminal;
  console.pushKeyAfter(27, 10);   // the viewer: Esc
  console.pushKeyAfter('t', 20);  // "Podmienic ?": T
  int code = 0;
  std::string failure;
  {
    Runtime rt(std::move(terminal));
    RecordingErrors& errors = recordErrors(rt);
    registerJob(rt);
    code = runJob(rt, failure);
    // The way out is over before the handler's wait ends.
    EXPECT_TRUE(console.restored());
    EXPECT_EQ(console.handlerOutcome(), ControlOutcome::EndedInTime);
    ASSERT_TRUE(console.closed()) << "the pass never showed a replaced code";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(errors.reports.empty()) << errors.reports.front().text();
    EXPECT_NE(rt.screen.rowText(rt.screen.row() - 1).find("Called from: MAIN"), std::string::npos)
        << "the way out of a user break";

    // The tables are closed and the pass is left as an interrupted one: its
    // journal kept for the next run to undo, AS.DBF holding the codes
    // replaced so far, DOW.DBF not reached.
    for (const char* table : {"AS.DBF", "DOW.DBF", "MAPKOD.DBF"}) EXPECT_TRUE(closedEverywhere(table)) << table;
    EXPECT_TRUE(dir.exists("mapkod.jrn"));
    EXPECT_NE(dir.read("AS.DBF"), as);
    EXPECT_EQ(dir.read("DOW.DBF"), dow);
  }
}

}  // namespace
