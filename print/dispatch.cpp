/*
 * Prepares the user and the printer for a print, then sends a report file down one of two paths,
 * graphic or raw. DRUKOWAC prompts, lets the port be chosen and tests readiness; FILETOPRINTER
 * works out margin, line range and printer name before it hands over. They share no object: the
 * last key pressed, the memory variable M_LPT and the printer-file setting carry state between
 * them. Marker files such as LPT.TXT, looked up at each call, switch parts of this on.
 */
#include "print/dispatch.h"

#include "config/config.h"
#include "console/console.h"
#include "console/gets.h"
#include "core/settings.h"
#include "core/text.h"
#include "print/prntypefile.h"
#include "print/w32typefile.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "ui/helpers.h"

namespace {

bool portMenuEnabled(Runtime& rt) { return FILE_X(rt, "LPT.TXT"); }

}  // namespace

bool ISPRINTER(Runtime& rt, const PrinterServices& ps) {
  (void)rt;
  // Either service may be left unset; a missing one counts as no printer, so callers need not test
  // for it.
  const std::string name = ps.defaultPrinter ? ps.defaultPrinter() : std::string();
  if (name.empty()) return false;
  return ps.ready && ps.ready(name);
}

bool DRUKOWAC(Runtime& rt, const PrinterServices& ps) {
  Proc proc(rt, "DRUKOWAC");
  proc.at(__LINE__);
  const std::string colors = SETCOLOR(rt);
  SETCURSOR(rt, 0);

  SETCOLOR(rt, "");
  SCROLL(rt, 15, 30, 19, 72);
  SETCOLOR(rt, "0/7");
  DISPBOX(rt, 15, 30, 19, 72, B_DOUBLE);
  SETCOLOR(rt, "7+/0");
  SAY(rt, 17, 37, "    PRZYGOTUJ  DRUKARKE");
  SETCOLOR(rt, "");
  SCROLL(rt, 18, 37, 20, 65);
  DISPBOX(rt, 18, 37, 20, 65, B_SINGLE);
  SAY(rt, 19, 38, "  Wcisnij dowolny klawisz");

  // A Space typed ahead goes straight on; it stays in the buffer.
  if (LASTKEY(rt) != K_SPACE && NEXTKEY(rt) != K_SPACE) INKEY(rt, 0);
  SETCOLOR(rt, colors);

  // Tested before the port menu and the port setting, so giving up at the prompt leaves both M_LPT
  // and the printer file as they were.
  if (LASTKEY(rt) == K_ESC) return false;

  if (LASTKEY(rt) == K_TAB && portMenuEnabled(rt)) {
    SETCOLOR(rt, "");
    SAY(rt, 17, 37, std::string(23, ' '));
    __ATPROMPT(rt, 16, 48, "1. LPT1");
    __ATPROMPT(rt, 17, 48, "2. LPT2");
    const bool lpt2 = textEquals(rt.var("M_LPT").str(), "LPT2");
    rt.memvars.assign("WYB_LPT", Value(lpt2 ? 2 : 1));
    const int choice = __MENUTO(rt, lpt2 ? 2 : 1);
    // A result other than 1 or 2 is still stored in WYB_LPT, but M_LPT then keeps its earlier
    // port.
    rt.memvars.assign("WYB_LPT", Value(choice));
    if (choice == 1) rt.memvars.assign("M_LPT", Value("LPT1"));
    if (choice == 2) rt.memvars.assign("M_LPT", Value("LPT2"));
    SETCOLOR(rt, colors);
  }

  MOJSET_LPT(rt);

  // The three tests are alternatives: with LPT2 chosen or DRUKUJ.TXT present, printing goes ahead
  // although the default printer did not report ready.
  if (ISPRINTER(rt, ps)) return true;
  if (textEquals(rt.var("M_LPT").str(), "LPT2")) return true;
  if (FILE_X(rt, "DRUKUJ.TXT")) return true;

  SETCOLOR(rt, "7+/0");
  SAY(rt, 17, 39, "DRUKARKA NIE JEST GOTOWA ");
  BELL(rt);
  SETCOLOR(rt, colors);
  // The wait gives the user time to switch the printer on, which is why readiness is tested once
  // more afterwards. The key pressed here is also the last key that FILETOPRINTER will see.
  if (INKEY(rt, 0) == K_ESC) return false;
  return ISPRINTER(rt, ps);
}

bool MOJSET_LPT(Runtime& rt) {
  Proc proc(rt, "MOJSET_LPT");
  proc.at(__LINE__);
  if (portMenuEnabled(rt)) {
    const std::string port = rt.var("M_LPT").str();
    if (textEquals(port, "LPT1")) SET(rt, SET_PRINTFILE, Value("LPT1"), false);
    else if (textEquals(port, "LPT2")) SET(rt, SET_PRINTFILE, Value("LPT2"), false);
  }
  return true;
}

std::string MARGINES(Runtime& rt) {
  Proc proc(rt, "MARGINES");
  proc.at(__LINE__);
  const std::string under = SAVESCREEN(rt, 15, 30, 20, 72);
  const std::string colors = SETCOLOR(rt);
  SETCOLOR(rt, "");
  SCROLL(rt, 15, 30, 19, 72);
  SETCOLOR(rt, "0/7");
  DISPBOX(rt, 15, 30, 19, 72, B_DOUBLE);
  SETCOLOR(rt, "W+/N");

  const std::string text = "Lewy margines:";
  // Centres the prompt in the 41 columns inside the frame: 14 characters of text plus 3 for a
  // blank and a two-digit field make 17, so (41 - 17) / 2 + 31 = 43, and the field starts at 43 +
  // 14 + 1 = 58. A change of the text needs a new 14 here.
  const int col = (41 - (14 + 3)) / 2 + 31;
  SAY(rt, 17, col, text);
  rt.memvars.declarePrivate("M_MARGINES", Value::number(0, 2, 0));
  SETCURSOR(rt, 1);
  __GET(rt, 17, col + int(text.size()) + 1, "M_MARGINES", "99");
  READMODAL(rt);
  const long margin = long(rt.var("M_MARGINES").num());

  SETCURSOR(rt, 0);
  SETCOLOR(rt, colors);
  RESTSCREEN(rt, 15, 30, 20, 72, under);
  // Zero, a negative number or Esc gives no margin; the print itself is not cancelled by it.
  if (margin > 0 && LASTKEY(rt) != K_ESC) return std::string(size_t(std::min(margin, 99L)), ' ');
  return "";
}

std::string printerNameFor(const Value& configured, const PrinterServices& ps) {
  if (!configured.isChar() || emptyText(configured.str())) return "LPT1";
  // Only the start of the trimmed name counts, so " DEFAULT printer" also selects the default
  // printer, while "Default" is taken as a literal name.
  if (SUBSTR(ALLTRIM(configured.str()), 1, 7) == "DEFAULT")
    return ps.defaultPrinter ? ps.defaultPrinter() : std::string();
  return configured.str();
}

bool isWin32Type(const Value& configured) { return configured.isChar() && configured.str() == "WIN32"; }

bool FILETOPRINTER(Runtime& rt, const PrinterServices& ps, const Value& fileName, const Value& firstText,
                   const Value& lastText) {
  Proc proc(rt, "FILETOPRINTER");
  proc.at(__LINE__);
  if (LASTKEY(rt) == K_ESC) return false;

  int margin = 0;
  // The key must be looked at before MARGINES runs, because its input field reads new keys. Only
  // the length of the returned blanks is used.
  if (LASTKEY(rt) == K_F5 && (FILE_X(rt, "ZEFIR.EXE") || FILE_X(rt, "PLONK.EXE")))
    margin = int(MARGINES(rt).size());

  const bool ranged = !firstText.isNil();
  const long first = ranged ? long(VAL(firstText.str()).num()) : 0;
  // The last line counts only when a first line is given too; without one the range is 0 to
  // 999999, the whole file.
  const long last = ranged && !lastText.isNil() ? long(VAL(lastText.str()).num()) : 999999;
  if (first >= last) return false;

  rt.memvars.declarePrivate("SPRINTERNAME", GETCFGVALUE(rt, "PRINTERNAME"));
  rt.memvars.declarePrivate("SPRINTERTYPE", GETCFGVALUE(rt, "PRINTERTYPE"));
  const std::string name = printerNameFor(rt.var("SPRINTERNAME"), ps);
  rt.memvars.assign("SPRINTERNAME", Value(name));

  if (isWin32Type(rt.var("SPRINTERTYPE"))) {
    W32TYPEFILE(rt, fileName, name, margin, first, last, ps.newDevice);
  } else {
    SET(rt, SET_PRINTER, Value(true));
    // With the console off, the lines sent through line output go to the printer without also
    // appearing on the screen.
    SET(rt, SET_CONSOLE, Value(false));
    SET(rt, SET_PRINTFILE, Value(name), false);
    PRNTYPEFILE(rt, fileName, margin, first, last);
    SET(rt, SET_CONSOLE, Value(true));
    SET(rt, SET_PRINTER, Value(false));
  }
  // Closing the printer file is what sends a queued print on its way.
  SET(rt, SET_PRINTFILE, Value(""));
  return true;
}
