// Puts the printing procedures where the rest of the program reaches them:
// the procedure registry (the viewer's print commands call the print dispatch
// by name) and the printer opener of line output. The viewer's own commands
// are registered with the viewer (viewer/print_commands.h).
#pragma once

#include "print/printers.h"

class Runtime;

// Registers DRUKOWAC, MOJSET_LPT, MARGINES, FILETOPRINTER, ISPRINTER,
// GETDEFAULTPRINTER, W32TYPEFILE and PRNTYPEFILE on the given printing
// services. Line output is left as it is.
void registerPrintProcs(Runtime& rt, PrinterServices services);

// The program's printing: the procedures on CUPS and cairo, and printer-file
// names that reach ports and CUPS queues.
void registerPrint(Runtime& rt);
