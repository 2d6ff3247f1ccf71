// The raw printer path: the report's lines go unchanged to the printer file
// (a port, a CUPS queue or a file), for the printer itself to interpret.
#pragma once

#include <cstdint>

#include "core/value.h"

class Runtime;

// Size of one read of the report file.
inline constexpr int64_t kRawChunk = 20480;

// PRNTYPEFILE(report file, margin, first line, last line): writes one line
// break, then lines first..last of the file (numbered from 1; a line ends
// with CR and the byte after it), each after `margin` blanks, through line
// output with printer output on. A last line without a line break is written
// without one. The printer file is left open for the caller to close.
void PRNTYPEFILE(Runtime& rt, const Value& fileName, int margin, long first, long last);
