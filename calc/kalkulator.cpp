#include "calc/kalkulator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/kalk_liczby.h"
#include "calc/kalk_stan.h"
#include "console/console.h"
#include "console/gets.h"
#include "core/text.h"
#include "runtime/hotkeys.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"

namespace {

bool operator_(char zn) { return zn == '+' || zn == '-' || zn == '*' || zn == '/'; }

// A key as the calculator reads it: the character of its low eight bits (so
// Alt+B, 304, is "0"), with "," taken as the point.
char znak(int key) {
  char zn = char(key & 0xFF);
  return zn == ',' ? '.' : zn;
}

std::string& obrabiany(KalkStan& k) { return k.obrabiane == 'A' ? k.a : k.b; }

void wpiszLiczbe(KalkStan& k, std::string_view x) { piszNaTasmie(k, k.lx, x); }
void wpiszZnak(KalkStan& k, char zn) { piszNaTasmie(k, k.lx + kLiczba - 1, std::string(1, zn)); }
void wpiszKreske(KalkStan& k) { piszNaTasmie(k, k.lx, std::string(kLiczba, '-')); }

// _ZER_AB: a fresh start from `a` over the opening screen.
void _ZER_AB(KalkStan& k, const std::string& a) {
  przywrocEkran(k);
  k.obrabiane = 'A';
  k.dzialanie = '+';
  k.a = a;
  k.b = zeroLiczba();
  rysujBlok(k);
  czyscDolTasmy(k);
  k.gora = kTasmaDol;
  pokaz(k, k.a);
}

// _DOKLEJ: a digit, the point or Backspace changes the operand being typed.
void _DOKLEJ(KalkStan& k, char zn) {
  if (k.dzialanie == ' ') return;
  std::string& x = obrabiany(k);
  std::string t = ALLTRIM(x);
  size_t n = t.size();
  std::string nowy = t;
  if (zn == '0') {
    if (t != "0" && n < size_t(kLiczba)) nowy = t + zn;
  } else if (zn >= '1' && zn <= '9') {
    if (t == "0") nowy = std::string(1, zn);
    else if (n < size_t(kLiczba)) nowy = t + zn;
  } else if (zn == '.') {
    if (t.find('.') == std::string::npos && n < size_t(kLiczba)) nowy = t + zn;
  } else if (n > 1) {  // Backspace
    nowy.pop_back();
  } else if (t != "0") {
    nowy = "0";
  }
  // An operand whose grouped display would not fit stays as it was: at most
  // 15 digits before the point.
  if (nowy != t && _TRANS(nowy).size() <= size_t(kLiczba)) x = wRzadzie(nowy);
  pokaz(k, x);
}

// The result of A and B on the tape and the display: B, the rule, A := the
// result.
void wylicz(KalkStan& k) {
  wysunTasme(k);
  wpiszLiczbe(k, k.b);
  wysunTasme(k);
  wpiszKreske(k);
  k.a = _WYNIK(k.rt, k.a, k.b, k.dzialanie);
}

// _DAJ_WYNIK: an operator, "=" or Enter.
void _DAJ_WYNIK(KalkStan& k, char zn) {
  bool op = operator_(zn);
  if (k.obrabiane == 'A') {
    if (zerowa(k.a)) {
      // A sign ahead of the first operand.
      if (zn == '-') {
        k.dzialanie = '-';
        wpiszZnak(k, '-');
        pokaz(k, k.a);
      } else if (zn == '+') {
        if (k.dzialanie == '-') wymazNaTasmie(k, k.lx + kLiczba - 1);
        k.dzialanie = '+';
        pokaz(k, k.a);
      }
      return;
    }
    if (!op) return;
    if (k.dzialanie == '-') k.a = wRzadzie("-" + ALLTRIM(k.a));
    wpiszLiczbe(k, k.a);
    wysunTasme(k);
    wpiszZnak(k, zn);
    k.dzialanie = zn;
    pokaz(k, k.b);
    k.obrabiane = 'B';
    return;
  }
  if (op) {
    if (k.dzialanie == ' ') {
      // The result showing becomes the first operand again.
      wysunTasme(k);
      wpiszLiczbe(k, k.a);
      wysunTasme(k);
      wpiszZnak(k, zn);
      pokaz(k, k.b);
    }
    if (!zerowa(k.b)) {
      wylicz(k);
      wysunTasme(k);
      wpiszLiczbe(k, k.a);
      wysunTasme(k);
    }
    wpiszZnak(k, zn);
    k.b = zeroLiczba();
    pokaz(k, k.b);
    k.dzialanie = zn;
    return;
  }
  if (zerowa(k.b) || !operator_(k.dzialanie)) return;
  wylicz(k);
  pokaz(k, k.a);
  k.b = zeroLiczba();
  // The key after a result decides: an operator carries the result on,
  // anything else leaves it showing and the digit keys idle until an
  // operator or C. Either way the key is then handled as typed.
  int next = INKEY(k.rt, 0);
  k.odlozony = next;
  char nz = znak(next);
  if (operator_(nz)) {
    k.dzialanie = nz;
    wysunTasme(k);
    wpiszLiczbe(k, k.a);
    wysunTasme(k);
    wpiszZnak(k, nz);
    pokaz(k, k.b);
  } else {
    k.dzialanie = ' ';
  }
}

void klawisz(KalkStan& k, int key) {
  char zn = znak(key);
  switch (zn) {
    case '+': case '-': case '*': case '/': case '=': case K_ENTER:
      _DAJ_WYNIK(k, zn);
      break;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
    case '9': case '.': case K_BS:
      _DOKLEJ(k, zn);
      break;
    case 'c': case 'C':
      _ZER_AB(k, zeroLiczba());
      break;
    case 'm': case 'M': {
      // An overflowed result is no number; recalled, its "*" would be
      // typed as operators.
      const std::string& x = zerowa(k.b) ? k.a : k.b;
      if (x.find('*') == std::string::npos) k.mKalk = x;
      break;
    }
    case 'n': case 'N':
      if (!emptyText(k.mKalk)) {
        // The recalled number is typed afresh, after an Enter that closes
        // what was pending.
        std::string keys = "\r";
        for (char c : k.mKalk)
          if (c != ' ') keys.push_back(c);
        __KEYBOARD(k.rt, keys);
        k.mKalk.clear();
      }
      break;
    case K_LEFT:
      if (k.lx > kLxMin) przesun(k, -1);
      break;
    case K_RIGHT:
      if (k.lx < kLxMax) przesun(k, +1);
      break;
    default:
      break;
  }
}

int kolumna(Runtime& rt) {
  double v = rt.var("LX_KALK").num();
  if (!std::isfinite(v)) v = kLxMin;
  return int(std::clamp(v, double(kLxMin), double(kLxMax)));
}

// A number from the entry field as the first operand: 2 decimals when it
// has a fraction, else none.
std::string zPola(double v) {
  std::string s = STR(v, kLiczba, std::floor(v) == v ? 0 : 2);
  return s.find('*') != std::string::npos ? std::string(kLiczba, '*') : s;
}

}  // namespace

bool KALKULATOR(Runtime& rt) {
  Proc p(rt, "KALKULATOR");
  p.at(__LINE__);
  KalkStan k(rt);
  k.lx = kolumna(rt);
  CLEAR_TYPEAHEAD(rt);
  int wiersz = ROW(rt), kol = COL(rt);
  std::string kolory = SETCOLOR(rt);
  k.pmK = SAVESCREEN(rt, 0, 0, MAXROW(rt), MAXCOL(rt));
  _ZER_AB(k, zeroLiczba());

  k.nazGet = READVAR(rt);
  if (!k.nazGet.empty()) {
    const Value* v = rt.memvars.find(k.nazGet);
    if (v && v->isNumber()) {
      k.saLiczby = true;
      _ZER_AB(k, zPola(v->num()));
    }
  }

  SETCURSOR(rt, 0);
  for (;;) {
    p.at(__LINE__);
    int key = k.odlozony;
    k.odlozony = 0;
    if (key == 0) key = INKEY(rt, 0);
    if (key == K_ESC) break;
    klawisz(k, key);
  }

  p.at(__LINE__);
  przywrocEkran(k);
  SETCOLOR(rt, kolory);
  SETPOS(rt, wiersz, kol);
  SETCURSOR(rt, 1);
  if (k.saLiczby) {
    const std::string& wynik = zerowa(k.b) ? k.a : k.b;
    // A result that overflowed is no number: the field keeps its value
    // rather than taking the zero the "*" would read as.
    if (wynik.find('*') == std::string::npos) {
      rt.memvars.assign(k.nazGet, VAL(wynik));
      GET_REFRESH(rt);
    }
  }
  if (Value* lx = rt.memvars.find("LX_KALK")) *lx = Value(k.lx);
  CLEAR_TYPEAHEAD(rt);
  return true;
}

void KALK(Runtime& rt) {
  Proc p(rt, "KALK");
  p.at(__LINE__);
  SETKEY(rt, K_ALT_K, HotKeyFn());
  KALKULATOR(rt);
  SETKEY(rt, K_ALT_K, [](Runtime& r) { KALK(r); });
}

void registerCalc(Runtime& rt) {
  rt.procs.add("KALK", [](Runtime& r, ProcArgs&) {
    KALK(r);
    return Value();
  });
  rt.procs.add("KALKULATOR", [](Runtime& r, ProcArgs&) { return Value(KALKULATOR(r)); });
  // The calculator restores the screen itself: the viewer need not move or
  // redraw its window.
  rt.procs.add("VIEW_ALT_K", [](Runtime& r, ProcArgs&) {
    KALK(r);
    return Value();
  });
}
