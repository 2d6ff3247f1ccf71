// Small helpers for file names and numbers used all over the program.
#pragma once

#include <string>
#include <string_view>

#include "core/value.h"

class Runtime;

// True when a file of that name exists, tolerating blanks anywhere in the name
// and either letter case: the name without blanks is tested in capitals, then
// in small letters.
bool FILE_X(Runtime& rt, std::string_view name);
// The text without its blanks (byte 32); tabs and everything else stay.
std::string USUN_SPACJE(std::string_view text);
// 0..99 as two digits with a leading zero; 0 and above 99 give "00";
// -1..-9 give "-1".."-9"; -10 and below give "**".
std::string STR2(double n);
