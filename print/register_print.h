// Puts the printing procedures where the rest of the program reaches them:
// the procedure registry (the viewer calls its print commands, and they the
// print dispatch, by name) and the printer opener of line output.
#pragma once

#include "print/printers.h"

class Runtime;

// Registers DRUKOWAC, MOJSET_LPT, MARGINES, FILETOPRINTER, ISPRINTER,
// GETDEFAULTPRINTER, W32TYPEFILE, PRNTYPEFILE and the viewer's print commands
// (VIEW_F5, VIEW_ALT_F5, VIEW_CTRL_F5, COPY_TXT, CZYT_TXT_) on the given
// printing services. Line output is left as it is.
void registerPrintProcs(Runtime& rt, PrinterServices services);

// The program's printing: the procedures on CUPS and cairo, and printer-file
// names that reach ports and CUPS queues.
void registerPrint(Runtime& rt);
