// The console's control events (SetConsoleCtrlHandler) as requests to the
// program: the break key, or the end of the process. Windows calls the
// handler on a thread of its own, so the requests are flags the runtime
// polls, as the POSIX signal handlers' are.
//
// Closing the window, logging off and shutting down end the process as soon
// as the handler returns, and after about five seconds even if it has not.
// The handler therefore asks the program to end the way SIGTERM/SIGHUP do on
// Linux (a user break: the pass's pending batch written, the journal kept,
// the tables closed, the console given back) and holds the process until the
// program says it is done, or until its grace time is over.
#pragma once

#include <windows.h>

namespace os::win32 {

// How long the handler holds the process for the program to finish; within
// the five seconds Windows gives a CTRL_CLOSE_EVENT.
constexpr DWORD kCloseGraceMs = 4500;
static_assert(kCloseGraceMs < 5000, "Windows ends the process five seconds after a close event");

// What the handler made of one control event.
enum class ControlOutcome {
  Break,        // Ctrl+C or Ctrl+Break: the break flag is up, the process goes on
  EndedInTime,  // close, logoff or shutdown: the program said it was done
  GraceOver,    // close, logoff or shutdown: the program did not finish in time
  NotOurs,      // another event: left to the next handler
};

class ControlRequests {
 public:
  ControlRequests();
  ~ControlRequests();
  ControlRequests(const ControlRequests&) = delete;
  ControlRequests& operator=(const ControlRequests&) = delete;

  // A new run: no request, not done.
  void reset();
  // The handler's work for one event (any thread); waits at most `graceMs`
  // for done() after a request to end.
  ControlOutcome onEvent(DWORD event, DWORD graceMs = kCloseGraceMs);

  // The break key was pressed (Ctrl+C as a key event, or the handler's).
  void raiseBreak();
  // Whether the break key was pressed since the last call.
  bool takeBreak();
  bool breakPending() const { return breakKey_ != 0; }
  // Whether the process was told to end (also raised by the terminal when
  // the console itself went away).
  void raiseEnd();
  bool ending() const { return terminate_ != 0; }
  // Set by the handler with every request, so that a wait for keys ends.
  HANDLE wakeEvent() const { return wake_; }
  // The program has closed its files and given the console back: a waiting
  // handler returns and lets Windows end the process.
  void done();

 private:
  HANDLE wake_, done_;
  volatile LONG breakKey_ = 0;
  volatile LONG terminate_ = 0;
};

}  // namespace os::win32
