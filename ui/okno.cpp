// The message window and the yes/no window. Both draw the same framed box at
// rows 15-19, columns 30-72, with the text centred on row 17.
#include "ui/okno.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"

namespace {

// Writes at a place that may lie left of column 0 (texts longer than the
// window run over its frame), leaving the cursor behind the text.
void sayAt(Runtime& rt, int row, int col, std::string_view text) {
  rt.screen.put(row, col, text, rt.screen.attr());
  rt.screen.setPos(row, std::min(col + int(text.size()), rt.screen.cols() - 1));
  rt.screen.flush();
}

// Steps shared by the windows: cleared box, double frame, centred lines
// (one stands on row 17).
void drawWindow(Runtime& rt, const std::vector<std::string_view>& lines) {
  SETCOLOR(rt, "");
  SCROLL(rt, 15, 30, 19, 72);
  SETPOS(rt, 15, 30);
  SETCOLOR(rt, "0/7");
  DISPBOX(rt, 15, 30, 19, 72, B_DOUBLE);
  SETCOLOR(rt, "W+/N");
  int row = 17 - int(lines.size()) / 2;
  for (std::string_view text : lines) {
    int offset = (41 - int(text.size())) / 2;  // C++ division cuts toward zero
    sayAt(rt, row++, 31 + offset, text);
  }
}

void drawWindow(Runtime& rt, std::string_view text) { drawWindow(rt, std::vector<std::string_view>{text}); }

}  // namespace

bool OKNO(Runtime& rt, std::string_view question, std::string_view defaultAnswer) {
  Proc p(rt, "OKNO");
  int row = ROW(rt), col = COL(rt);
  std::string colors = SETCOLOR(rt);
  std::string under = SAVESCREEN(rt, 15, 30, 20, 72);

  drawWindow(rt, question);
  SETCOLOR(rt, "");
  SCROLL(rt, 18, 37, 20, 65);
  SETPOS(rt, 18, 37);
  DISPBOX(rt, 18, 37, 20, 65, B_SINGLE);

  std::string answer(defaultAnswer);
  SETCURSOR(rt, 1);
  sayAt(rt, 19, 38, "      [T/N]  ? ");
  SETCOLOR(rt, "W+/R");  // the console shows colours
  DEVOUT(rt, answer);
  SETPOS(rt, ROW(rt), COL(rt) - 1);

  bool enterTakesDefault = !emptyText(defaultAnswer);
  p.at();
  for (;;) {
    int k = INKEY(rt, 0);
    if (k == 'T' || k == 't' || k == 'N' || k == 'n') {
      answer = std::string(1, char(k & ~0x20));
      break;
    }
    if (k == K_ENTER && enterTakesDefault) break;
  }

  SETCOLOR(rt, colors);
  RESTSCREEN(rt, 15, 30, 20, 72, under);
  SETPOS(rt, row, col);
  return textEquals(answer, "T");
}

bool _OKNO_(Runtime& rt, std::string_view message) {
  Proc p(rt, "_OKNO_");
  int row = ROW(rt), col = COL(rt);
  std::string under = SAVESCREEN(rt, 15, 30, 20, 72);
  std::string colors = SETCOLOR(rt);
  drawWindow(rt, message);
  p.at();
  INKEY(rt, 1);
  SETCOLOR(rt, colors);
  RESTSCREEN(rt, 15, 30, 20, 72, under);
  SETPOS(rt, row, col);
  return true;
}

bool _OKNO_(Runtime& rt, std::string_view message, const Value&) {
  int row = ROW(rt), col = COL(rt);
  std::string colors = SETCOLOR(rt);
  drawWindow(rt, message);
  SETCOLOR(rt, colors);
  SETPOS(rt, row, col);
  return true;
}

void messageWindow(Runtime& rt, const std::vector<std::string>& lines) {
  int row = ROW(rt), col = COL(rt);
  std::string colors = SETCOLOR(rt);
  std::vector<std::string_view> shown;
  for (size_t i = 0; i < lines.size() && i < 3; ++i) shown.push_back(lines[i]);
  drawWindow(rt, shown);
  SETCOLOR(rt, colors);
  SETPOS(rt, row, col);
}
