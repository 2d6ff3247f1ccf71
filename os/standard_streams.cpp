/*
 * Thin wrappers over cerr and cin; a last line without its newline still counts.
 */
#include "os/standard_streams.h"

#include <iostream>

namespace os {

void writeStandardError(std::string_view text) { std::cerr << text << std::flush; }

bool readStandardInputLine(std::string& line) { return bool(std::getline(std::cin, line)); }

}  // namespace os
