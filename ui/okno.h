// The message window and the yes/no window, both drawn at the same fixed
// place (rows 15-19, columns 30-72, double frame).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

class Runtime;

// Asks a yes/no question; true when the answer begins with "T". A blank
// default answer makes Enter do nothing.
bool OKNO(Runtime& rt, std::string_view question, std::string_view defaultAnswer);
// Brief message: shown until a key (used up) or one second; screen restored.
bool _OKNO_(Runtime& rt, std::string_view message);
// Standing message: drawn and left on the screen; the value is not used.
bool _OKNO_(Runtime& rt, std::string_view message, const Value& standing);
// Standing message of up to three lines, centred on rows 16-18 of the same
// window: drawn and left on the screen for the caller to wait for a key.
void messageWindow(Runtime& rt, const std::vector<std::string>& lines);
