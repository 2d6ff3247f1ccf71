// Colour strings to PC text attributes (low nibble foreground, high nibble
// background) and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Screen;

// One entry ("W+/R", "7+/0", "GR/N", "N/W*"). Answers false, leaving `attr`
// alone, for an empty entry or one that is not a colour.
bool parseColorEntry(std::string_view entry, uint8_t& attr);
// Attribute of the first entry of a colour string ("W+/R" -> 0x4F); 0x07
// when it is not a colour.
uint8_t colorAttr(std::string_view colors);
// The canonical name of an attribute ("W+/R", "GR/N", "N/W*").
std::string colorName(uint8_t attr);
// Sets the screen's colour slots from a whole colour string; empty entries
// leave their slot as it is, "" resets every slot to "W/N,N/W,N/N,N/N,N/W".
void applyColorString(Screen& screen, std::string_view colors);
// The current setting as a colour string of five entries.
std::string colorSpec(const Screen& screen);
