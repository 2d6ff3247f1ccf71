/*
 * Passes console control events from the handler's thread to the program through two flags and two
 * event objects. A raise sets its flag before it signals the wake event, so a woken waiter finds
 * the flag up. An end request then holds the handler until done() or the timeout.
 */
#include "os/win32/console_control.h"

namespace os::win32 {

// The wake event resets itself once it has released a wait; the done event stays signalled until
// reset().
ControlRequests::ControlRequests()
    : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ControlRequests::~ControlRequests() {
  if (wake_) CloseHandle(wake_);
  if (done_) CloseHandle(done_);
}

void ControlRequests::reset() {
  ResetEvent(done_);
  InterlockedExchange(&breakKey_, 0);
  InterlockedExchange(&terminate_, 0);
}

ControlOutcome ControlRequests::onEvent(DWORD event, DWORD graceMs) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      raiseBreak();
      return ControlOutcome::Break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      raiseEnd();
      return WaitForSingleObject(done_, graceMs) == WAIT_OBJECT_0 ? ControlOutcome::EndedInTime
                                                                  : ControlOutcome::GraceOver;
    default:
      return ControlOutcome::NotOurs;
  }
}

void ControlRequests::raiseBreak() {
  InterlockedExchange(&breakKey_, 1);
  SetEvent(wake_);
}

// Reads and clears in one step, so no press slips between; several presses before a call count as
// one.
bool ControlRequests::takeBreak() { return InterlockedExchange(&breakKey_, 0) != 0; }

void ControlRequests::raiseEnd() {
  InterlockedExchange(&terminate_, 1);
  SetEvent(wake_);
}

void ControlRequests::done() { SetEvent(done_); }

}  // namespace os::win32
