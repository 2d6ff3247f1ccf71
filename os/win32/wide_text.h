// The program's texts are code page 852 bytes; Windows' own calls take
// UTF-16. File names, command lines and printer names cross here, both ways,
// so a name typed in the program (Polish letters included) reaches the file
// system as the same letters and comes back from a directory listing as the
// same bytes. ASCII passes unchanged.
#pragma once

#include <string>
#include <string_view>

namespace os::win32 {

// Code page 852 bytes to UTF-16: bytes below 128 as themselves, the upper
// half as their letters and frames.
std::wstring widen(std::string_view bytes);
// UTF-16 to code page 852 bytes; a character the code page lacks becomes '?'
// and `lossless`, when given, turns false.
std::string narrow(std::wstring_view text, bool* lossless = nullptr);

}  // namespace os::win32
