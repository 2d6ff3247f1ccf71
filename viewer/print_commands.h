// The viewer's print commands: F5 prints the file shown, Alt+F5 the part of it
// between two lines named by their beginnings, Ctrl+F5 with blank lines ahead.
// The range and blank-line prints first write a print copy (the file's name
// without its last character: "zdublowa.prn" gives "zdublowa.pr"), or, for
// laser printers, find the line numbers; then they hand over to the print
// dispatch, which they reach by name ("DRUKOWAC", "FILETOPRINTER") so that
// the viewer does not depend on the printing layer.
#pragma once

#include <string>
#include <string_view>

class Runtime;

// Printer set-up bytes written at the head of a print copy.
// ESC "3" 32 (line spacing), ESC "!" 5 (elite condensed).
inline constexpr std::string_view kEscPSetup{"\x1b\x33\x20\x1b\x21\x05", 6};
// PCL: portrait, symbol set, fixed spacing, 20 cpi, 10 points, upright,
// normal weight, typeface, quality.
inline constexpr std::string_view kPclSetup{
    "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q", 50};

// The name of the print copy of a file.
std::string printCopyName(std::string_view fileName);

// Range copy: from the first line that matches `from` (the ESC/P set-up
// bytes ahead of it) through the first later line that matches `to`, each
// line followed by CR LF, then one CR LF more. A line matches when, without
// its leading blanks and in capitals, it begins with the text; an empty text
// matches every line, but an empty `to` never ends the range.
void COPY_TXT(Runtime& rt, std::string_view source, std::string_view target, std::string_view from,
              std::string_view to);
// Blank-line copy: the set-up bytes of the printer kind (M_DRUKARKA), `blank`
// line breaks, every line followed by CR LF, then one CR LF more.
void COPY_TXT(Runtime& rt, std::string_view source, std::string_view target, int blank);

// The numbers of the first and last line to print, right-aligned in six
// places each: "     5    12"; 1 and 999999 where nothing was found.
std::string CZYT_TXT_(Runtime& rt, std::string_view fileName, std::string_view from, std::string_view to);

// The command procedures (viewer_keys.h); each answers true to have the
// viewer go back to the top of the file and redraw.
bool VIEW_F5(Runtime& rt, const std::string& fileName);
bool VIEW_ALT_F5(Runtime& rt, const std::string& fileName);
bool VIEW_CTRL_F5(Runtime& rt, const std::string& fileName);

// Registers COPY_TXT, CZYT_TXT_, VIEW_F5, VIEW_ALT_F5 and VIEW_CTRL_F5.
void registerPrintCommands(Runtime& rt);
