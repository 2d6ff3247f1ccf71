// The screen and keyboard operations as the procedures call them. They work
// on rt.screen and rt.keys of the console runtime; colours follow the colour-string grammar
// ("W+/R", "0/7", "RG/N", "N/W", "" for the start colours
// "W/N,N/W,N/N,N/N,N/W").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/color.h"
#include "console/keyboard.h"
#include "core/value.h"

class ConsoleRuntime;

// Frames as DISPBOX takes them: top-left, top, top-right, right, bottom-right,
// bottom, bottom-left, left (code page 852 line-drawing bytes).
inline constexpr const char* B_DOUBLE = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
inline constexpr const char* B_SINGLE = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

// SETCOLOR: answers the current colour string and, when `colors` is given, sets
// it ("" resets to the start colours).
std::string SETCOLOR(ConsoleRuntime& rt);
std::string SETCOLOR(ConsoleRuntime& rt, std::string_view colors);
// Attribute of slot 0 (standard) and 1 (enhanced) of the current setting.
uint8_t standardAttr(ConsoleRuntime& rt);
uint8_t enhancedAttr(ConsoleRuntime& rt);

// SCROLL(top, left, bottom, right, n): n = 0 clears the rectangle in the
// standard colour.
void SCROLL(ConsoleRuntime& rt, int top, int left, int bottom, int right, int n = 0);
void SETPOS(ConsoleRuntime& rt, int row, int col);
void DEVPOS(ConsoleRuntime& rt, int row, int col);
// Writes text at the cursor in the standard colour (or `color` when given)
// and moves the cursor behind it.
void DEVOUT(ConsoleRuntime& rt, std::string_view text, std::string_view color = {});
// @ row, col SAY text [COLOR color]
void SAY(ConsoleRuntime& rt, int row, int col, std::string_view text, std::string_view color = {});
void DISPBOX(ConsoleRuntime& rt, int top, int left, int bottom, int right, std::string_view frame,
             std::string_view color = {});
// SETCURSOR: answers the old state; 0 off, 1 normal.
int SETCURSOR(ConsoleRuntime& rt);
int SETCURSOR(ConsoleRuntime& rt, int shape);
int ROW(ConsoleRuntime& rt);
int COL(ConsoleRuntime& rt);
int MAXROW(ConsoleRuntime& rt);
int MAXCOL(ConsoleRuntime& rt);

// Saved rectangles are opaque byte strings (2 bytes per cell).
std::string SAVESCREEN(ConsoleRuntime& rt, int top, int left, int bottom, int right);
void RESTSCREEN(ConsoleRuntime& rt, int top, int left, int bottom, int right, const std::string& saved);

// INKEY(seconds): < 0 no wait; 0 waits without limit; > 0 at most that long.
// Hot keys set with SETKEY (runtime/hotkeys.h) run while waiting inside
// READMODAL only.
int INKEY(ConsoleRuntime& rt, double seconds = -1);
int LASTKEY(ConsoleRuntime& rt);
int NEXTKEY(ConsoleRuntime& rt);
void CLEAR_TYPEAHEAD(ConsoleRuntime& rt);
// __KEYBOARD: empties the buffer and puts the characters of `keys` into it.
void __KEYBOARD(ConsoleRuntime& rt, std::string_view keys);
// Puts key codes into the buffer without emptying it.
void KEYBOARD_PUSH(ConsoleRuntime& rt, int key);

// Writes the bell (byte 7) to the screen.
void BELL(ConsoleRuntime& rt);
