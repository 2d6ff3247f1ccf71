// The calculator's state while it is open, owned by KALKULATOR, and the
// drawing of its block, display and paper tape.
//
// Screen layout, with L the left column (LX_KALK):
//   rows 22-24, columns L-1 to L+19   background block   "B/B"
//   row 24,     columns L to L+18     legend             "N/B"
//   row 23,     columns L to L+18     display            "W+/RB"
//   rows GORA-22, columns L to L+18   tape, row 22 last  "N/W"
#pragma once

#include <string>
#include <string_view>

class Runtime;

inline constexpr int kTasmaDol = 22;     // the tape's bottom row
inline constexpr int kWyswietlacz = 23;  // the display row
inline constexpr int kLegenda = 24;      // the legend row
inline constexpr int kLxMin = 1, kLxMax = 60;

struct KalkStan {
  explicit KalkStan(Runtime& r) : rt(r) {}
  KalkStan(const KalkStan&) = delete;
  KalkStan& operator=(const KalkStan&) = delete;

  Runtime& rt;
  std::string a, b;       // A, B: number strings (kalk_liczby.h)
  char obrabiane = 'A';   // OBRABIANE: the operand the digit keys change
  char dzialanie = '+';   // DZIALANIE: pending operator, ' ' after a result
  int lx = 30;            // LX_KALK
  int gora = kTasmaDol;   // GORA: the tape's top row
  std::string pmK;        // PM_K: the whole screen at opening
  std::string mKalk;      // M_KALK: memory register, "" when empty
  std::string nazGet;     // NAZ_GET: the entry field's variable
  bool saLiczby = false;  // SA_LICZBY: linked to a numeric entry field
  int odlozony = 0;       // a key read after a result, handled next
};

// Puts back the screen as it was at opening.
void przywrocEkran(KalkStan& k);
// The background block and the legend.
void rysujBlok(KalkStan& k);
// Shows a number string on the display.
void pokaz(KalkStan& k, std::string_view x);
// Blanks the tape's bottom row.
void czyscDolTasmy(KalkStan& k);
// Feeds the tape by one row: the top grows by a row while it is below row 0,
// then the rows move up and row 22 is left blank.
void wysunTasme(KalkStan& k);
// Writes the non-blank characters of `text` on row 22 from column `col`;
// blanks leave what is there.
void piszNaTasmie(KalkStan& k, int col, std::string_view text);
// Blanks one cell of the tape's bottom row.
void wymazNaTasmie(KalkStan& k, int col);
// Moves the block and the tape by `delta` columns over the opening screen.
void przesun(KalkStan& k, int delta);
