/*
 * Pairs a trace entry with a memory-variable frame and releases them in reverse order when the
 * Proc goes out of scope.
 */
#include "runtime/proc.h"

#include "runtime/runtime.h"

Proc::Proc(Runtime& rt, const char* name, SourceLocation where) : rt_(rt) {
  rt_.trace.push(name, int(where.line()));
  rt_.memvars.pushFrame();
}

Proc::~Proc() {
  rt_.memvars.popFrame();
  rt_.trace.pop();
}

void Proc::at(int line) { rt_.trace.setLine(line); }
