// The real terminal on Windows: the console the program was started in.
//
// Output goes straight into the screen buffer (WriteConsoleOutputW), cell by
// cell with the screen's own attributes, which are the console's attributes
// bit for bit; code page 852 bytes become their Unicode glyphs, so the
// console's code page does not matter and is left alone. The screen is the
// visible window as found at start; the buffer is never resized or scrolled
// by the program. When the console's buffer changes size (the window was
// resized), the screen is placed anew and drawn whole
// (os/win32/console_geometry.h).
//
// Input: key events (ReadConsoleInputW) become key codes through
// os/win32/console_keys.h. Processed input is off, so on Windows Ctrl+C
// arrives as a key event; Wine (and Ctrl+Break everywhere) calls the control
// handler instead. Both only raise a flag that the runtime polls, as the
// POSIX break signal does. Closing the window, logging off and shutting down
// ask the program to end and hold the process until it has closed its tables
// and given the console back (os/win32/console_control.h).
//
// While the program runs, the console's title is its name; the title found
// is put back with the rest of the console's state.
//
// The control handler and the crash filter run outside the main thread and
// need the saved console state, so it lives at file scope: a process has one
// console.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "os/portable/glyphs.h"
#include "os/terminal.h"
#include "os/win32/console_control.h"
#include "os/win32/console_geometry.h"
#include "os/win32/console_keys.h"

namespace os {

namespace {

using os::win32::ScreenPlacement;

constexpr int kBatchMs = 30;  // longest delay of output during continuous writing
// Cells per WriteConsoleOutputW: 32 KiB of CHAR_INFO, half of what older
// consoles take in one call.
constexpr int kMaxCellsPerWrite = 8192;
constexpr wchar_t kTitle[] = L"mapkod";

struct ConsoleState {
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  DWORD inMode = 0, outMode = 0;
  WORD attr = 0x07;
  CONSOLE_CURSOR_INFO cursor{};
  std::wstring title;
  bool titleKnown = false;
  volatile LONG active = 0;
};
ConsoleState g_con;

// The requests of the control handler. Never destroyed: a handler thread
// may still wait on its events while the process ends.
os::win32::ControlRequests& control() {
  static auto* requests = new os::win32::ControlRequests;
  return *requests;
}

// The cursor's shape and visibility as found. First of all the state is
// given back: Wine's console scrolls the terminal for a line feed in its last
// row only while the cursor is shown.
void restoreCursor() { SetConsoleCursorInfo(g_con.out, &g_con.cursor); }

// Modes, colour and title as they were; the cell under the cursor is drawn
// again in the restored colour, because Wine's console leaves a terminal in
// the colours it drew last.
void restoreModes(bool repaint) {
  SetConsoleMode(g_con.in, g_con.inMode);
  SetConsoleMode(g_con.out, g_con.outMode);
  SetConsoleTextAttribute(g_con.out, g_con.attr);
  if (g_con.titleKnown) SetConsoleTitleW(g_con.title.c_str());
  if (!repaint) return;
  CONSOLE_SCREEN_BUFFER_INFO now{};
  DWORD n = 0;
  if (GetConsoleScreenBufferInfo(g_con.out, &now))
    FillConsoleOutputAttribute(g_con.out, g_con.attr, 1, now.dwCursorPosition, &n);
}

BOOL WINAPI onControl(DWORD event) { return control().onEvent(event) != os::win32::ControlOutcome::NotOurs; }

// A crash gives the console back before the system reports it.
LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  if (InterlockedExchange(&g_con.active, 0)) {
    restoreCursor();
    restoreModes(false);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The console's title now, or nothing when it cannot be read.
bool readTitle(std::wstring& title) {
  std::vector<wchar_t> buf(1024);
  SetLastError(0);
  const DWORD n = GetConsoleTitleW(buf.data(), DWORD(buf.size()));
  if (n == 0 && GetLastError() != 0) return false;
  title.assign(buf.data(), std::min<size_t>(n, buf.size() - 1));
  return true;
}

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal(int rows, int cols, const ScreenPlacement& placement)
      : rows_(rows), cols_(cols), placement_(placement) {
    // Keys and buffer size changes only: no line editing, echo or mouse;
    // Ctrl+C as a key. Quick-edit (selecting with the mouse) stays as the
    // user set it.
    SetConsoleMode(g_con.in, (g_con.inMode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)) |
                                 ENABLE_WINDOW_INPUT);
    // Processed output makes the bell ring instead of showing as a glyph.
    SetConsoleMode(g_con.out, g_con.outMode | ENABLE_PROCESSED_OUTPUT);
    control().reset();
    InterlockedExchange(&g_con.active, 1);
    SetConsoleCtrlHandler(onControl, TRUE);
    previousFilter_ = SetUnhandledExceptionFilter(onCrash);
    g_con.titleKnown = readTitle(g_con.title);
    SetConsoleTitleW(kTitle);
    shown_.assign(size_t(rows_) * size_t(cols_), Cell{0, 0});  // nothing known: the first render draws all
  }

  ~ConsoleTerminal() override { restore(); }

  int rows() const override { return rows_; }
  int cols() const override { return cols_; }

  void present(const ScreenImage& s, bool force) override {
    screen_ = &s;
    dirty_ = true;
    if (force || nowMs() - lastRender_ >= kBatchMs) render();
  }

  int readKey(int timeoutMs) override {
    if (timeoutMs != 0 && dirty_) render();
    const int64_t deadline = nowMs() + std::max(timeoutMs, 0);
    for (bool first = true;; first = false) {
      drainInput();
      if (redrawAll_ && screen_) render();
      if (!keys_.empty()) {
        const int k = keys_.front();
        keys_.pop_front();
        return k;
      }
      if (control().breakPending() || control().ending()) return 0;
      const int64_t now = nowMs();
      if (timeoutMs >= 0 && !first && now >= deadline) return 0;
      const DWORD wait = timeoutMs < 0 ? INFINITE : DWORD(std::max<int64_t>(0, deadline - now));
      HANDLE handles[2] = {g_con.in, control().wakeEvent()};
      const DWORD r = WaitForMultipleObjects(2, handles, FALSE, wait);
      if (r == WAIT_FAILED) {
        control().raiseEnd();  // the console is gone
        return 0;
      }
    }
  }

  int64_t nowMs() override { return int64_t(GetTickCount64()); }

  void restore() override {
    if (restored_) return;
    if ((dirty_ || redrawAll_) && screen_) render();
    restored_ = true;
    if (InterlockedExchange(&g_con.active, 0)) {
      restoreCursor();
      SetConsoleTextAttribute(g_con.out, g_con.attr);  // the colour of a row the line feed brings
      if (screen_) leaveCursorBelow(rowBelowContent(*screen_));
      restoreModes(true);
    }
    SetConsoleCtrlHandler(onControl, FALSE);
    SetUnhandledExceptionFilter(previousFilter_);
    control().done();
  }

  void discardTypeahead() override {
    FlushConsoleInputBuffer(g_con.in);
    keys_.clear();
  }

  bool takeBreak(bool altC) override {
    if (control().ending()) return true;
    if (control().takeBreak()) return true;
    const int64_t now = nowMs();
    if (now - lastPeek_ < kBatchMs) return false;
    lastPeek_ = now;
    if (dirty_ && now - lastRender_ >= kBatchMs) render();
    drainInput();
    if (control().takeBreak()) return true;
    if (!altC) return false;
    auto it = std::find(keys_.begin(), keys_.end(), 302);
    if (it == keys_.end()) return false;
    keys_.erase(it);
    return true;
  }

  bool ending() const override { return control().ending(); }

  void invalidate() override {
    redrawAll_ = true;
    dirty_ = true;
    cursorPos_ = COORD{-1, -1};
    cursorShown_ = -1;
  }

 private:
  // Moves every event waiting in the console's input into keys_, without
  // waiting. The break key sets the flag instead of becoming a key.
  void drainInput() {
    for (;;) {
      DWORD count = 0;
      if (!GetNumberOfConsoleInputEvents(g_con.in, &count) || count == 0) return;
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!ReadConsoleInputW(g_con.in, records, std::min<DWORD>(count, 64), &got) || got == 0) return;
      for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized();
        if (records[i].EventType != KEY_EVENT) continue;
        const os::win32::KeyEventResult key = os::win32::decodeKeyEvent(records[i].Event.KeyEvent);
        if (key.breakKey) control().raiseBreak();
        keys_.insert(keys_.end(), size_t(key.count), key.code);
      }
    }
  }

  // The buffer changed size: the window may have moved, and what was shown
  // may be lost or shifted. The screen goes to the window's place now and is
  // drawn whole.
  void resized() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(g_con.out, &info)) placement_ = os::win32::placeScreen(info, rows_, cols_);
    invalidate();
  }

  // Writes the cells that differ from what the console shows (one rectangle
  // around all of them), then the cursor and the bells. A whole redraw
  // clears the window first.
  void render() {
    if (!screen_ || restored_) return;
    const ScreenImage& s = *screen_;
    const ScreenPlacement& p = placement_;
    const int rows = std::min(p.rows, s.rows()), cols = std::min(p.cols, s.cols());
    if (redrawAll_) clearWindow();
    int top = rows, bottom = -1, left = cols, right = -1;
    for (int r = 0; r < rows; ++r) {
      const Cell* want = s.rowCells(r);
      const Cell* have = &shown_[size_t(r) * size_t(cols_)];
      for (int c = 0; c < cols; ++c) {
        if (!redrawAll_ && want[c] == have[c]) continue;
        top = std::min(top, r);
        bottom = r;
        left = std::min(left, c);
        right = std::max(right, c);
      }
    }
    if (bottom >= 0) {
      const int width = right - left + 1;
      for (const os::win32::RowSpan& span : os::win32::rowChunks(bottom - top + 1, width, kMaxCellsPerWrite))
        writeRows(s, top + span.first, top + span.first + span.count - 1, left, right);
    }
    if (s.bells() != bells_) {
      if (s.bells() > bells_) {
        DWORD n = 0;
        WriteConsoleW(g_con.out, L"\a", 1, &n, nullptr);
      }
      bells_ = s.bells();
    }
    const COORD pos{SHORT(p.left + std::clamp(s.col(), 0, std::max(cols, 1) - 1)),
                    SHORT(p.top + std::clamp(s.row(), 0, std::max(rows, 1) - 1))};
    if (pos.X != cursorPos_.X || pos.Y != cursorPos_.Y) {
      SetConsoleCursorPosition(g_con.out, pos);
      cursorPos_ = pos;
    }
    if (s.cursorVisible() != cursorShown_) {
      CONSOLE_CURSOR_INFO ci = g_con.cursor;
      ci.bVisible = s.cursorVisible();
      SetConsoleCursorInfo(g_con.out, &ci);
      cursorShown_ = s.cursorVisible();
    }
    dirty_ = false;
    redrawAll_ = false;
    lastRender_ = nowMs();
  }

  // Blanks the window as the POSIX terminal clears its window before a whole
  // redraw: first in a foreground colour other than the found one, which a
  // blank does not show, then the cells beside and below the screen in the
  // found colour. A console that mirrors its buffer to a terminal by
  // differences (Wine's) sends only the cells it believes changed; so it
  // sends every cell of the window again, also where the terminal changed
  // them behind its back (a terminal reflows its lines when resized).
  void clearWindow() {
    const ScreenPlacement& p = placement_;
    auto blank = [](const SMALL_RECT& r, WORD attr) {
      const DWORD width = DWORD(r.Right - r.Left + 1);
      DWORD n = 0;
      for (SHORT y = r.Top; y <= r.Bottom; ++y) {
        FillConsoleOutputCharacterW(g_con.out, L' ', width, COORD{r.Left, y}, &n);
        FillConsoleOutputAttribute(g_con.out, attr, width, COORD{r.Left, y}, &n);
      }
    };
    if (p.windowRows > 0 && p.windowCols > 0)
      blank({SHORT(p.left), SHORT(p.top), SHORT(p.left + p.windowCols - 1), SHORT(p.top + p.windowRows - 1)},
            WORD(g_con.attr ^ FOREGROUND_INTENSITY));
    for (const SMALL_RECT& part : os::win32::uncoveredParts(p)) blank(part, g_con.attr);
  }

  // One WriteConsoleOutputW of screen rows top..bottom, columns left..right.
  void writeRows(const ScreenImage& s, int top, int bottom, int left, int right) {
    const int width = right - left + 1, height = bottom - top + 1;
    cells_.resize(size_t(width) * size_t(height));
    for (int r = top; r <= bottom; ++r) {
      const Cell* want = s.rowCells(r);
      std::copy(want + left, want + right + 1, &shown_[size_t(r) * size_t(cols_) + size_t(left)]);
      for (int c = left; c <= right; ++c) {
        CHAR_INFO& ci = cells_[size_t(r - top) * size_t(width) + size_t(c - left)];
        ci.Char.UnicodeChar = wchar_t(cp852Glyph(want[c].ch));
        ci.Attributes = want[c].attr;
      }
    }
    SMALL_RECT area{SHORT(placement_.left + left), SHORT(placement_.top + top), SHORT(placement_.left + right),
                    SHORT(placement_.top + bottom)};
    WriteConsoleOutputW(g_con.out, cells_.data(), COORD{SHORT(width), SHORT(height)}, COORD{0, 0}, &area);
  }

  // The cursor at the start of `row`, so that what the shell writes next
  // starts on a fresh line; below the last row shown the console scrolls by
  // one.
  void leaveCursorBelow(int row) {
    const os::win32::FreshLine fresh = os::win32::freshLine(placement_, row);
    SetConsoleCursorPosition(g_con.out, fresh.cursor);
    if (fresh.lineFeed) {
      DWORD n = 0;
      WriteConsoleW(g_con.out, L"\n", 1, &n, nullptr);
    }
  }

  int rows_, cols_;
  ScreenPlacement placement_;
  const ScreenImage* screen_ = nullptr;
  bool redrawAll_ = false;  // the console may have lost what was shown
  bool dirty_ = false;
  bool restored_ = false;
  int64_t lastRender_ = 0;
  int64_t lastPeek_ = 0;
  std::vector<Cell> shown_;
  std::vector<CHAR_INFO> cells_;
  COORD cursorPos_{-1, -1};
  int cursorShown_ = -1;  // unknown at first
  int bells_ = 0;
  std::deque<int> keys_;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter_ = nullptr;
};

}  // namespace

std::unique_ptr<Terminal> openTerminal(std::string& whyNot) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD inMode = 0, outMode = 0;
  if (!GetConsoleMode(in, &inMode) || !GetConsoleMode(out, &outMode)) {
    whyNot = "mapkod needs a console: standard input and output must be the console window.";
    return nullptr;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleScreenBufferInfo(out, &info) || !GetConsoleCursorInfo(out, &cursor)) {
    whyNot = "mapkod cannot tell the size of the console window.";
    return nullptr;
  }
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int cols = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows < 25 || cols < 80) {
    whyNot = "mapkod needs a console window of at least 80 columns by 25 rows; this one has " +
             std::to_string(cols) + " columns by " + std::to_string(rows) + " rows.";
    return nullptr;
  }
  g_con.in = in;
  g_con.out = out;
  g_con.inMode = inMode;
  g_con.outMode = outMode;
  g_con.attr = info.wAttributes;
  g_con.cursor = cursor;
  return std::make_unique<ConsoleTerminal>(rows, cols, os::win32::placeScreen(info, rows, cols));
}

}  // namespace os
