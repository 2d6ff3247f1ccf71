// Code page 852 bytes to and from Unicode, for the terminal only: texts stay
// bytes everywhere else.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// The character the console font shows for a byte (0 shows as a blank).
char32_t cp852Glyph(uint8_t byte);
// Appends a code point as UTF-8.
void appendUtf8(std::string& out, char32_t cp);
// The code page byte (32-255) for a typed character, or -1 when it has none.
int cp852FromUnicode(char32_t cp);

}  // namespace os
