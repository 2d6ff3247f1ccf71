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

// The name by which the program knows a directory entry: its long name when
// code page 852 can write it, else its short (8.3) name when the volume keeps
// one that the code page can write (volumes made since Windows 8 keep none
// outside the system drive, and Wine always does). False when neither can
// be written: the entry has no name the program could use, since a '?' in
// place of a letter names no file (or, as a pattern, another one), so it is
// left out of listings, like a file that is not there.
bool entryName(std::wstring_view longName, std::wstring_view shortName, std::string& name);

}  // namespace os::win32
