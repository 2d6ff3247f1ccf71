/*
 * Keeps key actions in the runtime's keyboard; erasing first gives SETKEY its answer and leaves
 * the key unbound when the action is empty.
 */
#include "runtime/hotkeys.h"

#include "runtime/runtime.h"

bool SETKEY(Runtime& rt, int key, HotKeyFn action) {
  bool had = rt.keys.hotKeys.erase(key) > 0;
  if (action) rt.keys.hotKeys[key] = [&rt, action = std::move(action)] { action(rt); };
  return had;
}

bool HASKEY(Runtime& rt, int key) { return rt.keys.hotKeys.count(key) > 0; }
