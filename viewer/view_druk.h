// Report capture: runs a report procedure by name with its line output
// captured in a report file, shows the file in the viewer and, once the
// viewer is closed, makes a PDF the user asked for there.
//
// The report file holds exactly the bytes of the report's line output: QOUT
// puts CR LF ahead of its line, QQOUT adds to the line; no code-page or
// line-end conversion, no margin and no end-of-file byte.
#pragma once

#include <string>
#include <string_view>

#include "runtime/procs.h"

class Runtime;

// VIEW_DRUK(procedure, report file [, arg1 [, arg2 [, arg3]]]): answers true
// in every case. The report procedure gets VIEW_DRUK's own copies of the
// extra arguments (at most three), which it may change. An empty procedure
// name only shows the existing file.
bool VIEW_DRUK(Runtime& rt, std::string_view procName, std::string_view fileName,
               ProcArgs args = {});

// The k-th fallback for a report file name that cannot be freed: the two
// characters ahead of a four-character extension replaced by k in two digits
// ("zdublowa.prn", 51 -> "zdublo51.prn"; "a.prn" -> "51.prn").
std::string fallbackReportName(std::string_view name, int k);

// Registers VIEW_DRUK and READTEXT in the procedure registry.
void registerViewer(Runtime& rt);
