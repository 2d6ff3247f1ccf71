// Procedure frames: every procedure opens one with its name. It opens a frame
// for its private memory variables and an entry in the procedure trace; both
// close when the procedure returns (also by exception).
//
//   bool ZMIEN_INDEKS(Runtime& rt) {
//     Proc p(rt, "ZMIEN_INDEKS");
//     p.at(__LINE__); ...
#pragma once

class Runtime;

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
