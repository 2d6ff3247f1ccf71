// The PDF writer: a report file (CR LF lines, code page 852, printer set-up
// sequences) written by hand as a fixed-layout A4 PDF in the directory "PDF".
//
// Layout: pages of 60 text lines, one text object per report line, x = 22,
// y = 820 down to 53 in steps of 13 points; a form feed is an ordinary byte
// and starts no page. Fonts: F1 Courier 16 points (large), F2 Courier 8 points
// (small, the default), both in the standard Latin encoding, with accent
// overlays for the Polish letters (see koduj.h).
//
// Object numbers: 1 information, 2 catalog, 3 page tree, 5 a stray number
// kept from the original files, 7 and 9 the fonts, 8 and 11 their
// descriptors, page k at 100 + k and its content stream at 200 + k, 301 the
// viewer preferences. Pages beyond the hundredth take the pairs 302/303,
// 304/305, ... so no two objects share a number. The cross-reference section
// is built from where the objects really are.
#pragma once

#include <string>
#include <string_view>

#include "core/value.h"
#include "os/clock.h"

class Runtime;

// Converts the report file named by the memory variable PLIK (the argument is
// not used) into "PDF\" + PLIK without its first and last four characters +
// ".PDF". Answers that path, or "" with the message "Brak " + name when the
// report file does not exist. Cursor and screen are restored.
std::string PDF_ZENTA(Runtime& rt, const Value& unused = Value());

// Writes "PDF\" + namePart + ".PDF" from the report file named by PLIK through
// the printer channel (setting 24) and answers its path. Leaves screen output
// on, printer output off and the printer file closed.
std::string TWORZ_PDF(Runtime& rt, std::string_view namePart);

// "/CreationDate (D:" + YYYYMMDDhhmmss + "+01'00')": the zone text is fixed,
// whatever the computer's zone.
std::string creationDateText(const os::LocalDateTime& t);

// Registers PDF_ZENTA with the procedure registry, for callers that reach it
// by name (the report capture).
void registerPdfProcs(Runtime& rt);

namespace pdf {
// The PDF writer's own line reader. Reads up to 200 bytes: the line ends at
// the first CR LF in them, else at the first CR, and the file position moves
// just past that break. Without a CR in 200 bytes it answers "" and the 200
// bytes are skipped. The bytes of a last line without a line break (fewer
// than 200 before the end) are answered as a line, so the end of a report
// is never lost. At the end of the file it answers "".
std::string FREADLINE(Runtime& rt, int handle);
}  // namespace pdf
