// Memory variables with dynamic scope. Publics live for the run; privates
// belong to the procedure frame that created them and are visible to every
// procedure it calls, hiding a public or outer private of the same name.
// Names compare without regard to letter case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"

class MemVars {
 public:
  MemVars();

  // Frames are opened by Proc (runtime/proc.h); privates die with them.
  void pushFrame();
  void popFrame();
  size_t depth() const { return frames_.size(); }

  // Creates (or resets) a public.
  void declarePublic(std::string_view name, Value v = Value(false));
  // Creates a private in the current frame (hiding outer ones).
  void declarePrivate(std::string_view name, Value v = Value());

  // The visible variable of that name, or nullptr.
  Value* find(std::string_view name);
  bool exists(std::string_view name) { return find(name) != nullptr; }

  // Assignment to a plain name: sets the visible variable, or creates one
  // private to the current frame.
  void assign(std::string_view name, Value v);

  // Drops the current frame's private of that name (RELEASE); publics are
  // reset to nil-like false as RELEASE does not destroy them.
  void release(std::string_view name);

 private:
  static std::string key(std::string_view name);
  struct Slot {
    std::vector<std::pair<size_t, Value>> stack;  // (frame depth, value); depth 0 = public
  };
  std::unordered_map<std::string, Slot> vars_;
  std::vector<std::vector<std::string>> frames_;  // names created per frame
};
