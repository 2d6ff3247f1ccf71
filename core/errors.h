// Error reports and the interface of the one error service. Platform and
// table-engine failures become an ErrorReport handed to CoreRuntime::raise()
// (core/core_runtime.h); the installed handler answers Retry or Default, or
// ends the program by throwing ProgramEnd. The standard handler, with the
// alert and error.log, is runtime/standard_errors.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/source_location.h"
#include "core/value.h"
#include "os/clock.h"

enum class ErrorAction { Retry, Default };

// Built with designated initializers, naming only what differs from the
// defaults: ErrorReport{.subsystem = "BASE", .gencode = EG_ARG, .subcode = 1081}.
// (Every member has a default, so that naming a few is no warning.)
struct ErrorReport {
  int severity = 2;
  std::string subsystem{};    // "BASE", "DBCMD", the driver name ("DBFNTX") ...
  int gencode = 0;            // generic code; its text is the description
  int subcode = 0;            // shown as the code: "Error DBCMD/2001"
  std::string description{};  // filled from the generic code when left empty
  std::string operation{};    // command or name concerned ("DBGOTOP", "SWW")
  std::string filename{};
  int oscode = 0;             // DOS-style code, 0 when none
  bool canRetry = false;
  bool canDefault = false;
  std::vector<Value> args{};  // operands, for argument errors
  // Where in the source the failure was found ("storage/ntx_tree.cpp:86"),
  // for corruption; error.log shows it, the alert does not.
  std::string detectedAt{};

  // "Error DBCMD/2001  Workarea not in use: DBGOTOP"; the file name when given,
  // else the operation. Without either, no ": " part.
  std::string text() const;
  // "(DOS Error 32)" or "" when no OS code is known.
  std::string dosLine() const;
};

// A source place as error reports record it: the file below the source
// root and the line ("storage/ntx_tree.cpp:86").
std::string sourcePlace(const SourceLocation& where);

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

// The error service. The runtime installs the standard one
// (runtime/standard_errors.h); tests install scripted ones. A handler is
// given what it needs when it is made.
class ErrorHandler {
 public:
  virtual ~ErrorHandler() = default;
  // Answer the report: Retry (only when allowed), Default (only when allowed),
  // or end the program by throwing ProgramEnd.
  virtual ErrorAction handle(const ErrorReport& report) = 0;
};

// BASE/2016 "Write error" for a file the runtime writes itself (the printer
// file, an INI file): the write, sync, close or rename failed. Default is
// allowed; the caller allows Retry where writing again is possible.
ErrorReport fileWriteError(std::string filename, int oscode);

// A moment as error.log writes it: "2024-01-31 14:30:05".
std::string logStamp(const os::LocalDateTime& t);

// True for the reports the standard error report answers quietly: an open
// refused with OS code 32 and a failed append lock, both only when a default
// is allowed.
bool isQuietReport(const ErrorReport& report);
