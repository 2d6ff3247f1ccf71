// Hot keys (SETKEY): an action bound to a key that runs while an entry field
// is read (console/gets.h); READVAR() names the field's variable meanwhile.
#pragma once

#include <functional>

class Runtime;

using HotKeyFn = std::function<void(Runtime&)>;

// Installs (or with an empty action removes) a hot key; answers whether one
// was installed before.
bool SETKEY(Runtime& rt, int key, HotKeyFn action);
bool HASKEY(Runtime& rt, int key);
