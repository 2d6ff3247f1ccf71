// The text viewer: shows a report file on the whole 80 x 25 screen and lets
// the user scroll it by lines, windows and columns until Esc.
//
// It never loads the file: it holds the 24 lines of the window and re-reads
// the file from byte offsets when the user moves (textfile.h), so its memory
// does not depend on the file's size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Runtime;

inline constexpr int kViewRows = 24;   // text window: rows 0-23
inline constexpr int kViewCols = 80;   // columns 0-79
inline constexpr int kStatusRow = 24;  // the status line
inline constexpr int kMaxWyrown = 712; // furthest first shown column

// The viewer's state, owned by READTEXT for the time the viewer is open and
// handed to the procedures of its key loop. Arrays are 0-based here: tex1[0]
// is the top row's line.
struct TextViewer {
  explicit TextViewer(Runtime& rt, std::string_view fileName);
  ~TextViewer();  // closes the file if still open
  TextViewer(const TextViewer&) = delete;
  TextViewer& operator=(const TextViewer&) = delete;

  // Opens the file read-only and takes its size; false when it cannot.
  bool open();
  void close();
  // The read position: where the next line read starts.
  int64_t readPos() const;
  void setReadPos(int64_t pos);
  // Carries out the effect of a key of the key table (movement or command);
  // other keys do nothing. Does not redraw.
  void applyKey(int key);
  // Read position 0, window refilled, full redraw asked for (what the print
  // commands ask for when they return).
  void toTop();

  Runtime& rt;
  std::string plikTekstowy;           // PLIK_TEKSTOWY: name of the file shown
  int handle = -1;                    // HANDLE
  int64_t textEof = 0;                // TEXT_EOF: size taken at opening
  int wysokoscOkna = kViewRows;       // WYSOKOSC_OKNA
  int szerokoscOkna = kViewCols;      // SZEROKOSC_OKNA
  int gora = 0, lewy = 0;             // GORA, LEWY
  std::array<int64_t, kViewRows> tex1{};   // TEX1: line start of each row
  std::array<std::string, kViewRows> tex2; // TEX2: text of each row
  int wyrown = 1;                     // WYROWN: first shown column, 1-based
  int keypress = 0;                   // KEYPRESS
  int lWyrown = 0;                    // L_WYROWN
  int64_t lTex11 = 0;                 // L_TEX1_1
  bool bylesTu = false;               // BYLES_TU
};

// Fills the window rows from the read position.
void FILL_ARRAY(TextViewer& v);
// Redraws the window when its top line or first column changed; answers the
// key read while the last row was drawn, or the next pending key when nothing
// changed (0 for none). Never waits.
int DISP_ARRAY(TextViewer& v);
// The key loop: runs until Esc. Answers 0.
int PROCESS_KEY(TextViewer& v);
// Draws the status line on row 24 for the file name.
void drawStatusLine(Runtime& rt, std::string_view fileName);
// Shows the file until Esc; answers 0, at once when the file cannot be
// opened (then the screen is not touched). The screen is restored on return.
int READTEXT(Runtime& rt, std::string_view fileName);
