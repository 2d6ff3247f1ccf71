// The viewer's commands that take the report out of the program: copy to a
// text file (Alt+W), copy of the current table to a table file (Alt+B), the
// PDF request (Alt+P) and the mail (Alt+E).
//
// They follow the command convention of viewer_keys.h: argument 1 is the file
// shown, PLIK_WYN is the viewer's copy target. The copy commands leave the
// viewer open and its window unchanged (they answer false); Alt+P and Alt+E
// close it by putting Esc into the keyboard buffer.
#pragma once

#include <string>

class Runtime;

// The station's PDF request file: "PDF" + STR2(STACJA) + ".TXT".
std::string pdfRequestName(Runtime& rt);

// Alt+W: asks for a file name and copies the file shown into it as text.
bool VIEW_ALT_W(Runtime& rt, const std::string& shown);
// Alt+B: asks for a file name and copies the visible records of the current
// table, in its index order, into a new table of that name.
bool VIEW_ALT_B(Runtime& rt, const std::string& shown);
// Alt+P: writes the PDF request file (a text copy of the file shown) and
// closes the viewer; the report capture makes the PDF afterwards.
bool VIEW_ALT_P(Runtime& rt, const std::string& shown);
// Alt+E: with BLAT.EXE present and a mail server configured (M_SMTP), asks
// for an address and a message, makes the PDF of the file shown and hands it
// to BLAT.EXE; then closes the viewer.
bool VIEW_ALT_E(Runtime& rt, const std::string& shown);

// Registers VIEW_ALT_W, VIEW_ALT_B, VIEW_ALT_P, VIEW_ALT_E, KOP_TXT and
// TWORZ_TXT with the procedure registry.
void registerExport(Runtime& rt);
