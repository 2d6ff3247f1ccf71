// What the two print paths share: finding and opening the report file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

class Runtime;

// The pieces of a text between separators; a text without a separator gives
// one piece (ADVD).
std::vector<std::string> ADVD(std::string_view text, std::string_view sep = ";");

// The report file lookup of both print paths. A name that is not character
// data raises BASE/2009 "Argument error: __TYPEFILE". A name without a
// directory is looked for in the default directory (setting 7), then along
// the search path (setting 6); the first place where it exists wins, else the
// name stays as given. The file is opened for reading; a failure raises
// BASE/2011 "Open Error: " + name with retry and default. Answers the
// handle, or -1 when nothing is to be printed.
int openTypeFile(Runtime& rt, const Value& fileName);
