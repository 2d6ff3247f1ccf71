// User break: the break key (Ctrl+C) and Alt+C end the program while
// procedures run (setting 12 on), with the "Cancelled at:" lines.
#pragma once

class Runtime;

// Whether a break was asked for: the break key was pressed or an Alt+C waits
// in the input (taken out; other keys stay). With setting 12 off both are
// ignored (the break key's request is dropped). Cheap: fit for every line of
// output and every record step.
bool pollUserBreak(Runtime& rt);

// Writes "Cancelled at: NAME (line)" and one "Called from: NAME (line)" per
// caller to the screen, then ends the program with exit code 1.
[[noreturn]] void cancelProgram(Runtime& rt);

// Both in one: ends the program when a break was asked for.
void checkUserBreak(Runtime& rt);
