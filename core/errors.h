// Error reports and the one error service. Platform and table-engine failures
// become an ErrorReport handed to Runtime::raise(); the installed handler
// answers Retry or Default, or ends the program by throwing ProgramEnd.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/value.h"

class Runtime;

enum class ErrorAction { Retry, Default };

struct ErrorReport {
  int severity = 2;
  std::string subsystem;    // "BASE", "DBCMD", the driver name ("DBFNTX") ...
  int gencode = 0;          // generic code; its text is the description
  int subcode = 0;          // shown as the code: "Error DBCMD/2001"
  std::string description;  // filled from the generic code when left empty
  std::string operation;    // command or name concerned ("DBGOTOP", "SWW")
  std::string filename;
  int oscode = 0;           // DOS-style code, 0 when none
  bool canRetry = false;
  bool canDefault = false;
  std::vector<Value> args;  // operands, for argument errors

  // "Error DBCMD/2001  Workarea not in use: DBGOTOP"; the file name when given,
  // else the operation. Without either, no ": " part.
  std::string text() const;
  // "(DOS Error 32)" or "" when no OS code is known.
  std::string dosLine() const;
};

// The description of a generic code ("Workarea not in use" for 35); "" if unknown.
std::string genericDescription(int gencode);

// Generic codes used across the engine and the platform.
enum GenCode : int {
  EG_ARG = 1,
  EG_NOVAR = 14,
  EG_NOALIAS = 15,
  EG_BADALIAS = 17,
  EG_DUPALIAS = 18,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_UNSUPPORTED = 30,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_DATAWIDTH = 34,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_UNLOCKED = 38,
  EG_READONLY = 39,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
};

// Ends the program with an exit code. Thrown, never returned; caught in main,
// which closes every table and restores the terminal.
struct ProgramEnd {
  int code = 0;
};

// What the error service asks of whoever shows alerts. The console installs
// one that draws the centred alert; tests install scripted ones.
class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  // Answer the report: Retry (only when allowed), Default (only when allowed),
  // or end the program by throwing ProgramEnd.
  virtual ErrorAction handle(Runtime& rt, const ErrorReport& report) = 0;
};

// The standard error report: quiet for an open refused with OS code 32 and for
// a failed append lock (both only when a default is allowed: the network-error
// flag is set and Default answered); every other report goes to the alert.
// Quit writes the error text and the procedure trace to line output, writes
// error.log and ends the program with exit code 1.
class StandardErrorHandler : public ErrorHandler {
 public:
  ErrorAction handle(Runtime& rt, const ErrorReport& report) override;

 protected:
  // Shows a non-quiet report and answers the user's choice (or quits). This
  // plain form writes to standard error and reads a line from standard
  // input; the console replaces it with the framed alert.
  virtual ErrorAction alert(Runtime& rt, const ErrorReport& report);
};

// True for the reports the standard error report answers quietly.
bool isQuietReport(const ErrorReport& report);

// Writes error.log in the current directory (date and time, settings, open
// work areas, procedure trace, a picture of the screen). Best effort.
void writeErrorLog(Runtime& rt, const ErrorReport& report);

// The Quit path shared by every handler: error text and trace to line output,
// error.log, then ProgramEnd{1}.
[[noreturn]] void quitFromError(Runtime& rt, const ErrorReport& report);
