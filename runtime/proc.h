// Procedure frames: every procedure opens one with its name. It opens a frame
// for its private memory variables and an entry in the procedure trace; both
// close when the procedure returns (also by exception).
//
//   bool ZMIEN_INDEKS(Runtime& rt) {
//     Proc p(rt, "ZMIEN_INDEKS");
//     ...
//     p.at();  // a traced statement: the trace shows this line from now on
//
// The trace entry starts at the line where the frame was opened, so a
// procedure that never marks a statement still shows where it is, and a
// marked statement costs one store of a constant.
#pragma once

#include "core/source_location.h"

class Runtime;

class Proc {
 public:
  Proc(Runtime& rt, const char* name, SourceLocation where = SourceLocation::current());
  ~Proc();
  Proc(const Proc&) = delete;
  Proc& operator=(const Proc&) = delete;
  // Records the source line now running (for the trace and "Cancelled at:").
  void at(int line);
  void at(SourceLocation where = SourceLocation::current()) { at(int(where.line())); }

 private:
  Runtime& rt_;
};
