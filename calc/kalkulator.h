// The pop-up adding-machine calculator. It opens over the bottom rows of
// whatever is on the screen, evaluates strictly from left to right and prints
// every operand, operator, rule and carried result on a paper tape that grows
// upwards from row 22; the number being typed shows on row 23.
//
// Opened while a numeric entry field is being read (READVAR names it), it
// starts from the field's value and writes its result back into the field.
// Its left column is the public LX_KALK (1 to 60); a column reached by moving
// it with Left/Right is kept in LX_KALK for the next opening.
#pragma once

class Runtime;

// Runs the calculator until Esc. The screen, the colours and the cursor
// position are as before when it returns, and the cursor is on. Answers true.
bool KALKULATOR(Runtime& rt);

// The Alt+K entry: runs KALKULATOR with the Alt+K hot key removed, then
// installs Alt+K (293) as a hot key that opens it from any entry field.
void KALK(Runtime& rt);

// Registers "KALK", "KALKULATOR" and the viewer's calculator command
// "VIEW_ALT_K" (which leaves the viewer's window where it is).
void registerCalc(Runtime& rt);
