// Print dispatch: the door through which a report file reaches a printer.
// The viewer asks DRUKOWAC first (get the printer ready) and, only when it
// agrees, FILETOPRINTER, which reads the key that ended DRUKOWAC's prompt:
// nothing may read the keyboard between the two.
//
// Where the print goes comes from racho.ini for every print anew:
//   PRINTERNAME  missing or empty -> "LPT1"; "DEFAULT" (first seven
//                characters after trimming, capitals) -> the default printer;
//                anything else as it is;
//   PRINTERTYPE  exactly "WIN32" -> the graphic printer path, else raw.
#pragma once

#include <string>

#include "core/value.h"
#include "print/printers.h"

class Runtime;

// The default printer exists and is ready; false when there is none.
bool ISPRINTER(Runtime& rt, const PrinterServices& ps);

// Asks the user to get the printer ready (Tab with LPT.TXT: the port menu),
// then tests readiness. True: go on and print.
bool DRUKOWAC(Runtime& rt, const PrinterServices& ps);
// With LPT.TXT, points the printer file at the port in M_LPT. Always true.
bool MOJSET_LPT(Runtime& rt);
// Asks for a left margin; blanks of that length, or "".
std::string MARGINES(Runtime& rt);
// Prints the file, or lines first..last of it when both texts are given
// (numbers as text; missing: 0 and 999999). True when a print was started.
bool FILETOPRINTER(Runtime& rt, const PrinterServices& ps, const Value& fileName,
                   const Value& firstText = Value(), const Value& lastText = Value());

// The printer name and type for one print, from the configuration.
std::string printerNameFor(const Value& configured, const PrinterServices& ps);
bool isWin32Type(const Value& configured);
