// The two small file writers of the copy and mail commands.
#pragma once

#include <string_view>

class Runtime;

// Text copy: every line of `source` (read with FREADLINE, so a line ends at
// CR LF) followed by a single LF, in a target created anew. A target that
// cannot be created receives nothing; a source that cannot be opened leaves
// the target empty. No message is shown. Answers whether the whole source
// reached the target (the callers that tell the user use it).
bool KOP_TXT(Runtime& rt, std::string_view source, std::string_view target);

// Writes `text` exactly as given, then CR LF, into the file `fileName`
// (created anew) through the printer channel, as line output writes it.
// Screen output, printer output and the printer file are as before afterwards
// (screen on, printer off, no printer file) and the cursor is on.
void TWORZ_TXT(Runtime& rt, std::string_view text, std::string_view fileName);
