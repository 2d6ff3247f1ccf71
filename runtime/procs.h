// The procedure registry: calling a procedure whose name is held in a text
// (VIEW_DRUK runs its report procedure this way), letters case-insensitive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"

class CoreRuntime;
class Runtime;

// Arguments are passed as variables the callee may change (by reference).
using ProcArgs = std::vector<Value>;
using ProcFn = std::function<Value(Runtime&, ProcArgs&)>;

class ProcRegistry {
 public:
  // Unknown names are reported to the error service of `errors`.
  explicit ProcRegistry(CoreRuntime& errors) : errors_(errors) {}
  ProcRegistry(const ProcRegistry&) = delete;
  ProcRegistry& operator=(const ProcRegistry&) = delete;

  void add(std::string_view name, ProcFn fn);
  bool has(std::string_view name) const;
  // Calls the procedure; an unknown name raises BASE/1001 "Undefined function"
  // through the error service and answers nil on Default.
  Value call(Runtime& rt, std::string_view name, ProcArgs& args) const;

 private:
  CoreRuntime& errors_;
  std::unordered_map<std::string, ProcFn> procs_;
};
