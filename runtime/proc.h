// Procedure frames: every procedure opens one with its name. It opens a frame
// for its private memory variables and an entry in the procedure trace; both
// close when the procedure returns (also by exception).
//
//   bool ZMIEN_INDEKS(Runtime& rt) {
//     Proc p(rt, "ZMIEN_INDEKS");
//     p.at(__LINE__); ...
#pragma once

#include <string>
#include <vector>

class Runtime;

struct TraceEntry {
  std::string name;
  int line = 0;
};

class ProcTrace {
 public:
  void push(std::string name) { stack_.push_back({std::move(name), 0}); }
  void pop() { if (!stack_.empty()) stack_.pop_back(); }
  void setLine(int line) { if (!stack_.empty()) stack_.back().line = line; }
  // Innermost first: "Called from NAME(line)" order.
  std::vector<TraceEntry> callers() const { return {stack_.rbegin(), stack_.rend()}; }
  size_t depth() const { return stack_.size(); }

 private:
  std::vector<TraceEntry> stack_;
};

class Proc {
 public:
  Proc(Runtime& rt, const char* name);
  ~Proc();
  Proc(const Proc&) = delete;
  Proc& operator=(const Proc&) = delete;
  // Records the source line now running (for the trace and "Cancelled at:").
  void at(int line);

 private:
  Runtime& rt_;
};
