// The real terminal on Windows: the console the program was started in.
//
// Output goes straight into the screen buffer (WriteConsoleOutputW), cell by
// cell with the screen's own attributes, which are the console's attributes
// bit for bit; code page 852 bytes become their Unicode glyphs, so the
// console's code page does not matter and is left alone. The screen is the
// visible window as found at start; the buffer is never resized or scrolled.
//
// Input: key-down events (ReadConsoleInputW) become key codes through
// os/win32/console_keys.h. Processed input is off, so on Windows Ctrl+C
// arrives as a key event; Wine (and Ctrl+Break everywhere) calls the control
// handler instead. Both only raise a flag that the runtime polls, as the
// POSIX break signal does. Closing the window, logging off and shutting down
// raise the ending flag; the handler then holds the process until the
// program has closed its tables and restored the console, because Windows
// ends the process as soon as the handler returns.
//
// The control handler and the crash filter run outside the main thread and
// need the saved console state, so it lives at file scope: a process has one
// console.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "os/glyphs.h"
#include "os/terminal.h"
#include "os/win32/console_keys.h"

namespace {

constexpr int kBatchMs = 30;  // longest delay of output during continuous writing
// How long the close handler holds the process for the program to finish;
// Windows itself ends it after about five seconds.
constexpr DWORD kCloseGraceMs = 4500;

struct ConsoleState {
  HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
  DWORD inMode = 0, outMode = 0;
  WORD attr = 0x07;
  CONSOLE_CURSOR_INFO cursor{};
  SMALL_RECT window{};
  HANDLE wake = nullptr;  // set by the control handler to end a wait for keys
  HANDLE done = nullptr;  // set once the console is given back
  volatile LONG breakKey = 0;
  volatile LONG terminate = 0;
  volatile LONG active = 0;
};
ConsoleState g_con;

// Modes, colour and cursor as they were; the cell under the cursor is drawn
// again in the restored colour, because Wine's console leaves a terminal in
// the colours it drew last.
void restoreConsoleState(bool repaint) {
  SetConsoleMode(g_con.in, g_con.inMode);
  SetConsoleMode(g_con.out, g_con.outMode);
  SetConsoleTextAttribute(g_con.out, g_con.attr);
  SetConsoleCursorInfo(g_con.out, &g_con.cursor);
  if (!repaint) return;
  CONSOLE_SCREEN_BUFFER_INFO now{};
  DWORD n = 0;
  if (GetConsoleScreenBufferInfo(g_con.out, &now))
    FillConsoleOutputAttribute(g_con.out, g_con.attr, 1, now.dwCursorPosition, &n);
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_con.breakKey, 1);
      SetEvent(g_con.wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&g_con.terminate, 1);
      SetEvent(g_con.wake);
      WaitForSingleObject(g_con.done, kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

// A crash gives the console back before the system reports it.
LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  if (InterlockedExchange(&g_con.active, 0)) restoreConsoleState(false);
  return EXCEPTION_CONTINUE_SEARCH;
}

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
    // Keys and buffer size changes only: no line editing, echo or mouse;
    // Ctrl+C as a key. Quick-edit (selecting with the mouse) stays as the
    // user set it.
    SetConsoleMode(g_con.in, (g_con.inMode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)) |
                                 ENABLE_WINDOW_INPUT);
    // Processed output makes the bell ring instead of showing as a glyph.
    SetConsoleMode(g_con.out, g_con.outMode | ENABLE_PROCESSED_OUTPUT);
    // The events outlive the terminal: a close handler may still wait on one.
    if (!g_con.wake) g_con.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!g_con.done) g_con.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(g_con.done);
    InterlockedExchange(&g_con.breakKey, 0);
    InterlockedExchange(&g_con.terminate, 0);
    InterlockedExchange(&g_con.active, 1);
    SetConsoleCtrlHandler(onControl, TRUE);
    previousFilter_ = SetUnhandledExceptionFilter(onCrash);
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
      if (g_con.breakKey || g_con.terminate) return 0;
      const int64_t now = nowMs();
      if (timeoutMs >= 0 && !first && now >= deadline) return 0;
      const DWORD wait = timeoutMs < 0 ? INFINITE : DWORD(std::max<int64_t>(0, deadline - now));
      HANDLE handles[2] = {g_con.in, g_con.wake};
      const DWORD r = WaitForMultipleObjects(2, handles, FALSE, wait);
      if (r == WAIT_FAILED) {
        InterlockedExchange(&g_con.terminate, 1);  // the console is gone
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
      if (screen_) leaveCursorBelow(rowBelowContent(*screen_));
      restoreConsoleState(true);
    }
    SetConsoleCtrlHandler(onControl, FALSE);
    SetUnhandledExceptionFilter(previousFilter_);
    SetEvent(g_con.done);
  }

  void discardTypeahead() override {
    FlushConsoleInputBuffer(g_con.in);
    keys_.clear();
  }

  bool takeBreak(bool altC) override {
    if (g_con.terminate) return true;
    if (InterlockedExchange(&g_con.breakKey, 0)) return true;
    const int64_t now = nowMs();
    if (now - lastPeek_ < kBatchMs) return false;
    lastPeek_ = now;
    if (dirty_ && now - lastRender_ >= kBatchMs) render();
    drainInput();
    if (InterlockedExchange(&g_con.breakKey, 0)) return true;
    if (!altC) return false;
    auto it = std::find(keys_.begin(), keys_.end(), 302);
    if (it == keys_.end()) return false;
    keys_.erase(it);
    return true;
  }

  bool ending() const override { return g_con.terminate != 0; }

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
        // A changed buffer may have lost what was shown.
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) invalidate();
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& e = records[i].Event.KeyEvent;
        if (!e.bKeyDown) continue;
        const os::win32::ConsoleKey key{e.wVirtualKeyCode, e.dwControlKeyState, char16_t(e.uChar.UnicodeChar)};
        if (os::win32::isBreakKey(key)) {
          InterlockedExchange(&g_con.breakKey, 1);
          continue;
        }
        if (int code = os::win32::keyCode(key))
          for (WORD n = std::max<WORD>(e.wRepeatCount, 1); n > 0; --n) keys_.push_back(code);
      }
    }
  }

  // Writes the cells that differ from what the console shows (one rectangle
  // around all of them), then the cursor and the bells.
  void render() {
    if (!screen_ || restored_) return;
    const ScreenImage& s = *screen_;
    const int rows = std::min(rows_, s.rows()), cols = std::min(cols_, s.cols());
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
      SMALL_RECT area{SHORT(g_con.window.Left + left), SHORT(g_con.window.Top + top),
                      SHORT(g_con.window.Left + right), SHORT(g_con.window.Top + bottom)};
      WriteConsoleOutputW(g_con.out, cells_.data(), COORD{SHORT(width), SHORT(height)}, COORD{0, 0}, &area);
    }
    if (s.bells() != bells_) {
      if (s.bells() > bells_) {
        DWORD n = 0;
        WriteConsoleW(g_con.out, L"\a", 1, &n, nullptr);
      }
      bells_ = s.bells();
    }
    const COORD pos{SHORT(g_con.window.Left + std::clamp(s.col(), 0, cols_ - 1)),
                    SHORT(g_con.window.Top + std::clamp(s.row(), 0, rows_ - 1))};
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

  // The cursor at the start of `row`, so that what the shell writes next
  // starts on a fresh line; below the last row the console scrolls by one.
  void leaveCursorBelow(int row) {
    const SHORT y = SHORT(g_con.window.Top + std::min(row, rows_ - 1));
    SetConsoleCursorPosition(g_con.out, COORD{g_con.window.Left, y});
    if (row >= rows_) {
      DWORD n = 0;
      WriteConsoleW(g_con.out, L"\n", 1, &n, nullptr);
    }
  }

  int rows_, cols_;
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
  g_con.window = info.srWindow;
  return std::make_unique<ConsoleTerminal>(rows, cols);
}
