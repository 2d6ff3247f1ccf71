/*
 * Paints the calculator on the screen. Columns follow from k.lx and the tape's height from k.gora,
 * so both must be current before a call. Drawing goes through Screen and ends in a flush, while
 * moving and closing work on saved rectangles, which need k.pmK filled at opening.
 */
#include "calc/kalk_liczby.h"
#include "calc/kalk_stan.h"
#include "console/console.h"
#include "runtime/runtime.h"

namespace {

constexpr std::string_view kLegendaTekst = "+ - * /  KALKULATOR";

uint8_t tlo() { return colorAttr("B/B"); }
uint8_t napis() { return colorAttr("N/B"); }
uint8_t wyswietlacz() { return colorAttr("W+/RB"); }
uint8_t papier() { return colorAttr("N/W"); }

// The last column of a number: lx 30 gives 48.
int prawa(const KalkStan& k) { return k.lx + kLiczba - 1; }

}  // namespace

void przywrocEkran(KalkStan& k) {
  RESTSCREEN(k.rt, 0, 0, MAXROW(k.rt), MAXCOL(k.rt), k.pmK);
}

void rysujBlok(KalkStan& k) {
  Screen& s = k.rt.screen;
  s.clear(kTasmaDol, k.lx - 1, kLegenda, prawa(k) + 1, tlo());
  s.put(kLegenda, k.lx, kLegendaTekst, napis());
  s.flush();
}

void pokaz(KalkStan& k, std::string_view x) {
  k.rt.screen.put(kWyswietlacz, k.lx, wRzadzie(_TR(x)), wyswietlacz());
  k.rt.screen.flush();
}

void czyscDolTasmy(KalkStan& k) {
  k.rt.screen.clear(kTasmaDol, k.lx, kTasmaDol, prawa(k), papier());
  k.rt.screen.flush();
}

void wysunTasme(KalkStan& k) {
  Screen& s = k.rt.screen;
  // With gora at 22, row 21 is cleared to paper, gora becomes 21 and rows 21-22 scroll. Once gora
  // is 0 the tape grows no more and its top row is lost.
  if (k.gora > 0) {
    s.clear(k.gora - 1, k.lx, k.gora - 1, prawa(k), papier());
    --k.gora;
  }
  s.scroll(k.gora, k.lx, kTasmaDol, prawa(k), 1, papier());
  s.flush();
}

void piszNaTasmie(KalkStan& k, int col, std::string_view text) {
  Screen& s = k.rt.screen;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ') s.put(kTasmaDol, col + int(i), text.substr(i, 1), papier());
  s.flush();
}

void wymazNaTasmie(KalkStan& k, int col) {
  k.rt.screen.put(kTasmaDol, col, " ", papier());
  k.rt.screen.flush();
}

void przesun(KalkStan& k, int delta) {
  Runtime& rt = k.rt;
  // Both copies must be taken before the opening screen goes back over them. The lx change then
  // sits between restore and redraw, so prawa(k) gives the new right edge.
  std::string tasma = SAVESCREEN(rt, k.gora, k.lx, kTasmaDol, prawa(k));
  std::string blok = SAVESCREEN(rt, kTasmaDol, k.lx - 1, kLegenda, prawa(k) + 1);
  przywrocEkran(k);
  k.lx += delta;
  RESTSCREEN(rt, k.gora, k.lx, kTasmaDol, prawa(k), tasma);
  RESTSCREEN(rt, kTasmaDol, k.lx - 1, kLegenda, prawa(k) + 1, blok);
}
