// The alert window and its buttons.
#include "console/alert.h"

#include <algorithm>
#include <cctype>

#include "console/color.h"
#include "console/console.h"
#include "console/console_runtime.h"

namespace {

constexpr uint8_t kAlertAttr = 0x4F;     // W+/R
constexpr uint8_t kSelectedAttr = 0x1F;  // W+/B

// Long texts (a file name with its path) are broken into lines that fit.
std::vector<std::string> fitLines(const std::vector<std::string>& lines, size_t width) {
  // Cuts at fixed widths without looking for word breaks: with width 74, a line of 150 characters
  // becomes pieces of 74, 74 and 2. Empty lines are dropped, so they cannot serve as spacing.
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.empty()) continue;
    for (size_t at = 0; at < l.size(); at += width) out.push_back(l.substr(at, width));
  }
  return out;
}

}  // namespace

int consoleAlert(ConsoleRuntime& rt, const std::vector<std::string>& lines,
                 const std::vector<std::string>& buttons) {
  Screen& s = rt.screen;
  // Leaves room for the four extra columns added to the width below: 80 columns give 74 of text
  // and a box at most 78 wide. The floor of 10 also keeps the step in fitLines above zero.
  size_t maxText = size_t(std::max(10, s.cols() - 6));
  std::vector<std::string> text = fitLines(lines, maxText);
  size_t buttonsWidth = 0;
  // Counts a blank on each side of a label and two columns between buttons, so "Retry" and "Quit"
  // need 7 + 6 + 2 = 15. The step of size + 4 in draw must match this.
  for (const std::string& b : buttons) buttonsWidth += b.size() + 2;
  if (!buttons.empty()) buttonsWidth += 2 * (buttons.size() - 1);
  size_t inner = buttonsWidth;
  for (const std::string& l : text) inner = std::max(inner, l.size());
  int width = int(inner) + 4;
  int height = int(text.size()) + 4;
  int top = std::max(0, (s.rows() - height) / 2);
  int left = std::max(0, (s.cols() - width) / 2);
  int bottom = top + height - 1, right = left + width - 1;

  // Must be taken before the box is drawn, and put back with the same four coordinates.
  std::string under = SAVESCREEN(rt, top, left, bottom, right);
  int oldRow = s.row(), oldCol = s.col();
  bool oldCursor = s.cursorVisible();

  s.clear(top, left, bottom, right, kAlertAttr);
  DISPBOX(rt, top, left, bottom, right, B_SINGLE, colorName(kAlertAttr));
  for (size_t i = 0; i < text.size(); ++i)
    s.put(top + 1 + int(i), left + (width - int(text[i].size())) / 2, text[i], kAlertAttr);
  int buttonRow = bottom - 1;
  int buttonsLeft = left + (width - int(buttonsWidth)) / 2;
  s.setCursor(false);

  int sel = 0;
  int n = int(buttons.size());
  auto draw = [&] {
    int c = buttonsLeft;
    for (int i = 0; i < n; ++i) {
      s.put(buttonRow, c, " " + buttons[size_t(i)] + " ", i == sel ? kSelectedAttr : kAlertAttr);
      c += int(buttons[size_t(i)].size()) + 4;
    }
    s.flush();
  };
  int chosen = -1;
  // Without buttons the loop is skipped: the box is removed at once and the answer is 0.
  while (chosen < 0 && n > 0) {
    draw();
    int k = INKEY(rt, 0);
    if (k == K_ENTER || k == K_SPACE) {
      chosen = sel;
    } else if (k == K_LEFT) {
      // Adding n first keeps the remainder from going negative: from button 0 of 3 it wraps to 2.
      sel = (sel + n - 1) % n;
    } else if (k == K_RIGHT || k == K_TAB) {
      sel = (sel + 1) % n;
    } else if (k > 32 && k < 256) {
      int want = std::toupper(k);
      for (int i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(buttons[size_t(i)][0])) == want) {
          chosen = i;
          break;
        }
    }
    // Esc and every other key leave the alert where it is.
  }
  RESTSCREEN(rt, top, left, bottom, right, under);
  s.setPos(oldRow, oldCol);
  s.setCursor(oldCursor);
  s.flush();
  return std::max(chosen, 0);
}
