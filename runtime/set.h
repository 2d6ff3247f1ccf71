// SET(): reads and changes a numbered setting, with the side effects that go
// with it (setting 24 closes the old printer file and opens the new one).
#pragma once

#include "core/value.h"

class Runtime;

// Answers the old value. With a nil value nothing changes. `additive` is the
// third argument of SET(24, name, additive): false opens the file anew
// (overwrite), true appends.
Value SET(Runtime& rt, int id, const Value& v = Value(), bool additive = false);
