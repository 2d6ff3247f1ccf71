// One report line turned into the text of a PDF text object.
//
// The fonts use the standard Latin encoding, which has no Polish letters but
// ł and Ł. Every other Polish letter (code page 852, or an overstrike pair)
// becomes its base letter, and its diacritic is drawn by an overlay: a second
// text of exactly 200 columns holding the mark glyph over each marked column.
// Printer set-up sequences in the line choose the font: small (F2, 8 points)
// by default, large (F1, 16 points) for the Epson and HP large set-ups.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Overlay kinds, in the order the overlays are drawn.
enum PdfMark : int {
  MARK_CAPITAL_ACUTE = 0,  // O_GORA
  MARK_SMALL_ACUTE = 1,    // S_GORA
  MARK_OGONEK = 2,         // O_DOL
  MARK_CAPITAL_DOT = 3,    // K_GORA
  MARK_SMALL_DOT = 4,      // K_DOL
  MARK_KINDS = 5,
};

inline constexpr int kPdfColumns = 200;

// What KODUJ learns about a line besides its text.
struct PdfLineState {
  int fontSize = 8;          // FONT_SIZ: 8 or 16
  const char* font = "/F2";  // FFONT
  int step = 13;             // ODSTEP: line step in points
  // Per overlay kind, the columns carrying that mark, and whether any does.
  std::array<std::array<bool, kPdfColumns>, MARK_KINDS> marks{};
  std::array<bool, MARK_KINDS> any{};

  void reset();
  void setLarge() { fontSize = 16; font = "/F1"; }
  void setSmall() { fontSize = 8; font = "/F2"; }
  void mark(int kind, int column);
};

// The HP PCL set-up strings of the reports: large (49 bytes) and small (50).
extern const std::string kHpLargeSetup;
extern const std::string kHpSmallSetup;

// The line's text for a PDF string: Polish letters to base letters (marks
// recorded), ł/Ł to the Latin lslash/Lslash, set-up sequences removed (font
// recorded), "\", "(" and ")" escaped.
std::string KODUJ(PdfLineState& st, std::string_view line);
// The line without trailing blanks and without HP set-up strings (from an
// ESC "&l0O" through the next ESC "(s2Q"); records the font they ask for.
std::string WYTNIJ_HP(PdfLineState& st, std::string_view line);
// The 200-column overlay text of one mark kind: the mark glyph in every
// marked column, blanks elsewhere.
std::string overlayText(const PdfLineState& st, int kind);
// The glyph byte (standard Latin encoding) of a mark kind.
char markGlyph(int kind);
