// User break: the break key (Ctrl+C) and Alt+C end the program while
// procedures run (setting 12 on), with the "Cancelled at:" lines. The
// runtime's checkBreak() and cancel() (runtime/runtime.h) are built from
// these two.
#pragma once

class ConsoleRuntime;
class ProcTrace;

// Whether a break was asked for: the break key was pressed or an Alt+C waits
// in the input (taken out; other keys stay). With setting 12 off both are
// ignored (the break key's request is dropped). Cheap: fit for every line of
// output and every record step.
bool pollUserBreak(ConsoleRuntime& rt);

// Writes "Cancelled at: NAME (line)" and one "Called from: NAME (line)" per
// caller to the screen, then ends the program with exit code 1.
[[noreturn]] void cancelProgram(ConsoleRuntime& rt, const ProcTrace& trace);
