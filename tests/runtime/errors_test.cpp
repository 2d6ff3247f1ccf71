/*
 * Follows an error report from the moment it is raised to the alert, the screen or error.log. A
 * raised report goes to the handler installed in the runtime, which either settles it quietly or
 * asks through alert. Quitting writes the report and the call trace, then leaves by throwing
 * ProgramEnd. The last test covers calls to procedures by name, where an unknown name becomes a
 * report too.
 */
#include <gtest/gtest.h>

#include "os/portable/fixed_clock.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/standard_errors.h"
#include "tests/support/testing.h"

namespace {
// Starting point for the quiet case. Tests copy it and change one field, so a different outcome
// can be traced to that field.
ErrorReport openRefused() {
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = EG_OPEN;
  r.subcode = 1001;
  r.filename = "as.dbf";
  r.oscode = os::OS_SHARING_VIOLATION;
  r.canRetry = r.canDefault = true;
  return r;
}
// Records what the alert would have been asked to show.
struct CountingAlert : StandardErrorHandler {
  using StandardErrorHandler::StandardErrorHandler;
  int alerts = 0;
  // Answers Default at once, so raise can finish without a key press.
  ErrorAction alert(const ErrorReport&) override {
    ++alerts;
    return ErrorAction::Default;
  }
};
}  // namespace

TEST(StandardErrorReport, SharingViolationAndAppendLockAreQuiet) {
  Runtime rt;
  auto h = std::make_unique<CountingAlert>(rt);
  // Taken before the move below: moving the pointer leaves the handler where it is, so the
  // reference stays valid while rt owns it.
  CountingAlert& a = *h;
  rt.errorHandler = std::move(h);
  EXPECT_EQ(rt.raise(openRefused()), ErrorAction::Default);
  // A quiet refusal returns the same Default as an answered alert; netErr is the sign left for the
  // caller.
  EXPECT_TRUE(rt.netErr);
  EXPECT_EQ(a.alerts, 0);

  ErrorReport lock;
  lock.subsystem = "DBFNTX";
  lock.gencode = EG_APPENDLOCK;
  lock.subcode = 1024;
  lock.canDefault = true;
  rt.raise(lock);
  EXPECT_EQ(a.alerts, 0);

  ErrorReport denied = openRefused();
  denied.canDefault = false;  // quiet only when a default is allowed
  rt.raise(denied);
  ErrorReport other = openRefused();
  other.oscode = os::OS_NOT_FOUND;
  rt.raise(other);
  // One alert for each of the two changed reports; the quiet ones before them added none.
  EXPECT_EQ(a.alerts, 2);
}

TEST(StandardErrorReport, TextLines) {
  ErrorReport r;
  r.subsystem = "DBCMD";
  r.gencode = EG_NOTABLE;
  r.subcode = 2001;
  r.description = genericDescription(EG_NOTABLE);
  r.operation = "DBGOTOP";
  EXPECT_EQ(r.text(), "Error DBCMD/2001  Workarea not in use: DBGOTOP");
  // No oscode was set in this report, so there is no system error to show.
  EXPECT_EQ(r.dosLine(), "");
  ErrorReport o = openRefused();
  o.description = genericDescription(o.gencode);
  EXPECT_EQ(o.text(), "Error DBFNTX/1001  Open error: as.dbf");
  EXPECT_EQ(o.dosLine(), "(DOS Error 32)");
}

TEST(StandardErrorReport, QuitWritesTextTraceAndErrorLogAndEndsWithCodeOne) {
  TempDir dir;
  os::FixedClock clock({2024, 1, 31, 14, 30, 5});
  Runtime rt(nullptr, os::defaultFileSystem(), clock);
  ErrorReport r;
  r.subsystem = "DBCMD";
  r.gencode = EG_NOTABLE;
  r.subcode = 2001;
  r.description = "Workarea not in use";
  r.operation = "DBGOTOP";
  // Must still be alive when the quit runs, because the trace lists it with the line given to
  // at().
  Proc main(rt, "MAIN");
  main.at(42);
  try {
    quitFromError(rt, r);
    FAIL() << "quit returned";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  // The 47 characters include one blank after DBGOTOP, which shows that the text ends there.
  EXPECT_EQ(rt.screen.rowText(1).substr(0, 47), "Error DBCMD/2001  Workarea not in use: DBGOTOP ");
  EXPECT_EQ(rt.screen.rowText(2).substr(0, 21), "Called from MAIN(42) ");
  std::string log = dir.read("error.log");
  const std::string head =
      "Date and time: 2024-01-31 14:30:05\r\n\r\n"
      "Error DBCMD/2001  Workarea not in use: DBGOTOP\r\n";
  EXPECT_EQ(log.substr(0, head.size()), head);
  EXPECT_NE(log.find("MAIN (42)"), std::string::npos);
}

// A report nobody could be asked about is appended to error.log, stamped.
TEST(StandardErrorReport, UnraisedReportIsAppendedToErrorLogWithTheClocksTime) {
  TempDir dir;
  os::FixedClock clock({2009, 12, 1, 7, 5, 9});
  Runtime rt(nullptr, os::defaultFileSystem(), clock);
  dir.write("error.log", "before\r\n");
  // No description is given, yet the expected line has one, so it has to come from the gencode.
  rt.logUnraised(ErrorReport{.subsystem = "DBCMD", .gencode = EG_NOTABLE, .subcode = 2001, .operation = "DBGOTOP"});
  EXPECT_EQ(dir.read("error.log"),
            "before\r\n2009-12-01 07:05:09  Not reported (the program was ending): "
            "Error DBCMD/2001  Workarea not in use: DBGOTOP\r\n");
}

TEST(ProcRegistry, CallsByNameWithoutRegardToCaseAndPassesArgumentsByReference) {
  Runtime rt;
  rt.procs.add("ZDUBLOWANE", [](Runtime&, ProcArgs& a) {
    if (!a.empty()) a[0] = Value("changed");
    return Value(true);
  });
  ProcArgs args{Value("x")};
  EXPECT_TRUE(rt.procs.call(rt, "Zdublowane", args).log());
  EXPECT_EQ(args[0].str(), "changed");
  auto& errs = recordErrors(rt);
  ProcArgs none;
  // The recorder is installed before this call, so the unknown name is recorded and the call still
  // returns, with nil.
  EXPECT_TRUE(rt.procs.call(rt, "NOSUCH", none).isNil());
  ASSERT_EQ(errs.reports.size(), 1u);
  EXPECT_EQ(errs.reports[0].subcode, 1001);
}
