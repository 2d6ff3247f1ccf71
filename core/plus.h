// The + operator of the procedures, with its argument error.
#pragma once

#include "core/value.h"

class CoreRuntime;

// a + b: both texts give their concatenation, both numbers their sum, a date
// and a number the date that many days later; any other pair raises
// BASE/1081 "Argument error" for the operation "+" with both operands (Quit
// only) and answers nil.
Value plus(CoreRuntime& rt, const Value& a, const Value& b);
