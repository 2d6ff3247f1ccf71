// The procedure trace: the names of the running procedures, innermost last,
// each with the source line it last recorded. "Cancelled at:", the Quit
// lines of the standard error report and error.log show it. Proc
// (runtime/proc.h) keeps it.
#pragma once

#include <string>
#include <vector>

struct TraceEntry {
  std::string name;
  int line = 0;
};

class ProcTrace {
 public:
  // A procedure starts at `line`, where it opened its frame.
  void push(std::string name, int line = 0) { stack_.push_back({std::move(name), line}); }
  void pop() { if (!stack_.empty()) stack_.pop_back(); }
  void setLine(int line) { if (!stack_.empty()) stack_.back().line = line; }
  // Innermost first: "Called from NAME(line)" order.
  std::vector<TraceEntry> callers() const { return {stack_.rbegin(), stack_.rend()}; }
  size_t depth() const { return stack_.size(); }

 private:
  std::vector<TraceEntry> stack_;
};
