// A small Windows console program that shows, under Wine in a tmux pane, what
// the console backend relies on: cells written through the screen buffer,
// key events as ReadConsoleInputW delivers them, the break key, and the
// console state put back at exit. The Wine harness tests drive it.
//
//   console_probe screen             a framed window with code page 852 text in
//                                    colours, the cursor placed below it; ends on
//                                    any key
//   console_probe clear              blanks the buffer, marks two corners; ends on
//                                    any key
//   console_probe keys LOG [processed]
//                                    writes every key event to LOG, one line each,
//                                    until "~"; "processed" leaves Ctrl+C to the
//                                    console, which calls the control handler
//   console_probe state LOG          writes the console's mode, size, colours and
//                                    cursor to LOG
//   console_probe scramble LOG [--no-restore]
//                                    changes all of that, restores it (unless told
//                                    not to) on "~" or on Ctrl+C, and writes the
//                                    state it leaves to LOG
//   console_probe host LOG COMMANDS PROG [ARGS...]
//                                    runs PROG on this console and, while it runs,
//                                    carries out each line appended to the file
//                                    COMMANDS: "size COLS ROWS" resizes the
//                                    console's buffer and window (as resizing a
//                                    window does on Windows; Wine's console does
//                                    not learn it from its terminal), "title"
//                                    writes "during TITLE" to LOG; "before TITLE"
//                                    and "after TITLE" go there when PROG starts
//                                    and ends. Ends with PROG's exit code
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

HANDLE in() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE out() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Lines appended to a log file; the handler thread of the break key writes
// too, so every line is one WriteFile call.
class Log {
 public:
  explicit Log(const char* path)
      : h_(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Log() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  void line(const std::string& s) {
    std::string l = s + "\n";
    DWORD n = 0;
    WriteFile(h_, l.data(), DWORD(l.size()), &n, nullptr);
  }

 private:
  HANDLE h_;
};

std::string format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// The console's title in UTF-8.
std::string consoleTitle() {
  wchar_t w[1024];
  const DWORD n = GetConsoleTitleW(w, 1024);
  char u[4096];
  const int len = WideCharToMultiByte(CP_UTF8, 0, w, int(n), u, sizeof u, nullptr, nullptr);
  return std::string(u, size_t(len > 0 ? len : 0));
}

// Everything about the console that a program may change and must put back.
struct ConsoleState {
  DWORD inMode = 0, outMode = 0;
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  CONSOLE_CURSOR_INFO cursor{};
  UINT outputCodePage = 0, inputCodePage = 0;
  std::string title;

  static ConsoleState capture() {
    ConsoleState s;
    GetConsoleMode(in(), &s.inMode);
    GetConsoleMode(out(), &s.outMode);
    GetConsoleScreenBufferInfo(out(), &s.buffer);
    GetConsoleCursorInfo(out(), &s.cursor);
    s.outputCodePage = GetConsoleOutputCP();
    s.inputCodePage = GetConsoleCP();
    s.title = consoleTitle();
    return s;
  }

  // Wine's console in a terminal leaves the terminal in the colours it drew
  // last, whatever the console's attribute: repainting the cell under the
  // cursor in the restored colours makes it draw them last.
  void restore() const {
    SetConsoleMode(in(), inMode);
    SetConsoleMode(out(), outMode);
    SetConsoleTextAttribute(out(), buffer.wAttributes);
    SetConsoleCursorInfo(out(), &cursor);
    CONSOLE_SCREEN_BUFFER_INFO now{};
    DWORD n = 0;
    if (GetConsoleScreenBufferInfo(out(), &now))
      FillConsoleOutputAttribute(out(), buffer.wAttributes, 1, now.dwCursorPosition, &n);
  }

  std::string describe() const {
    const SMALL_RECT& w = buffer.srWindow;
    return format(
        "inMode=0x%04lx outMode=0x%04lx buffer=%dx%d window=%d,%d-%d,%d attr=0x%02x cursorSize=%lu "
        "cursorVisible=%d cp=%u/%u title=%s",
        inMode, outMode, buffer.dwSize.X, buffer.dwSize.Y, w.Left, w.Top, w.Right, w.Bottom,
        unsigned(buffer.wAttributes), cursor.dwSize, int(cursor.bVisible), inputCodePage, outputCodePage,
        title.c_str());
  }
};

// Code page 852 bytes as the console font shows them.
std::wstring fromCp852(const std::string& bytes) {
  int n = MultiByteToWideChar(852, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(852, 0, bytes.data(), int(bytes.size()), w.data(), n);
  return w;
}

// Writes a row of cells in one colour through the screen buffer.
void putCells(int row, int col, const std::wstring& text, WORD attr) {
  CHAR_INFO cells[128];
  const int n = int(text.size() < 128 ? text.size() : 128);
  for (int i = 0; i < n; ++i) {
    cells[i].Char.UnicodeChar = text[size_t(i)];
    cells[i].Attributes = attr;
  }
  SMALL_RECT rect{SHORT(col), SHORT(row), SHORT(col + n - 1), SHORT(row)};
  WriteConsoleOutputW(out(), cells, COORD{SHORT(n), 1}, COORD{0, 0}, &rect);
}

void waitKey() {
  for (;;) {
    INPUT_RECORD r;
    DWORD n = 0;
    if (!ReadConsoleInputW(in(), &r, 1, &n)) return;
    if (n == 1 && r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown && r.Event.KeyEvent.uChar.UnicodeChar) return;
  }
}

int screen() {
  // Frame: double lines (code page 852 bytes 0xC9 0xCD 0xBB 0xBA 0xC8 0xBC).
  const std::string top = "\xC9" + std::string(30, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(30, '\xCD') + "\xBC";
  // "Zazolc gesla jazn" with its Polish letters in code page 852, then single
  // lines (0xB3 0xC4 0xC5).
  std::string inner = " Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4  \xB3\xC4\xC5";
  inner.resize(30, ' ');
  putCells(2, 10, fromCp852(top), 0x1E);                       // GR+/B
  putCells(3, 10, fromCp852("\xBA" + inner + "\xBA"), 0x1F);  // W+/B
  putCells(4, 10, fromCp852(bottom), 0x1E);
  putCells(6, 10, fromCp852(" Error BASE/1003 "), 0x4F);  // W+/R
  SetConsoleCursorPosition(out(), COORD{20, 8});
  DWORD n = 0;
  const wchar_t* ready = L"READY";
  WriteConsoleW(out(), ready, DWORD(wcslen(ready)), &n, nullptr);
  waitKey();
  return 0;
}

// Blanks the whole buffer the way a clear-screen does, then marks the corners.
int clear() {
  CONSOLE_SCREEN_BUFFER_INFO b{};
  GetConsoleScreenBufferInfo(out(), &b);
  DWORD n = 0;
  const DWORD cells = DWORD(b.dwSize.X) * DWORD(b.dwSize.Y);
  FillConsoleOutputCharacterW(out(), L' ', cells, COORD{0, 0}, &n);
  FillConsoleOutputAttribute(out(), 0x07, cells, COORD{0, 0}, &n);
  putCells(0, 0, L"TOP-LEFT", 0x07);
  putCells(b.dwSize.Y - 1, b.dwSize.X - 12, L"BOTTOM-RIGHT", 0x07);
  SetConsoleCursorPosition(out(), COORD{0, 1});
  WriteConsoleW(out(), L"READY", 5, &n, nullptr);
  waitKey();
  return 0;
}

Log* gLog = nullptr;

BOOL WINAPI onControl(DWORD event) {
  if (gLog) gLog->line(format("control-event %lu", event));
  return TRUE;
}

const char* keyKind(const INPUT_RECORD& r) {
  switch (r.EventType) {
    case KEY_EVENT: return r.Event.KeyEvent.bKeyDown ? "down" : "up";
    case MOUSE_EVENT: return "mouse";
    case WINDOW_BUFFER_SIZE_EVENT: return "resize";
    case FOCUS_EVENT: return "focus";
    case MENU_EVENT: return "menu";
    default: return "other";
  }
}

int keys(const char* logPath, bool processed) {
  Log log(logPath);
  if (!log.ok()) return 2;
  gLog = &log;
  const ConsoleState was = ConsoleState::capture();
  SetConsoleCtrlHandler(onControl, TRUE);
  const BOOL set = SetConsoleMode(in(), processed ? ENABLE_PROCESSED_INPUT : 0);
  DWORD now = 0;
  GetConsoleMode(in(), &now);
  log.line(format("mode %s set=%d inMode=0x%04lx was=0x%04lx", processed ? "processed" : "raw", int(set), now, was.inMode));
  DWORD n = 0;
  WriteConsoleW(out(), L"READY\r\n", 7, &n, nullptr);
  for (;;) {
    INPUT_RECORD r;
    if (!ReadConsoleInputW(in(), &r, 1, &n)) {
      log.line(format("read-failed %lu", GetLastError()));
      break;
    }
    if (n != 1) continue;
    if (r.EventType != KEY_EVENT) {
      log.line(keyKind(r));
      continue;
    }
    const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
    log.line(format("%s vk=0x%02x scan=0x%02x ctrl=0x%04lx char=%u repeat=%u", keyKind(r), k.wVirtualKeyCode,
                    k.wVirtualScanCode, k.dwControlKeyState, unsigned(k.uChar.UnicodeChar), k.wRepeatCount));
    if (k.bKeyDown && k.uChar.UnicodeChar == L'~') break;
  }
  log.line("end");
  gLog = nullptr;
  was.restore();
  return 0;
}

int state(const char* logPath) {
  Log log(logPath);
  if (!log.ok()) return 2;
  log.line(ConsoleState::capture().describe());
  return 0;
}

volatile LONG gBreak = 0;

BOOL WINAPI onBreak(DWORD) {
  InterlockedExchange(&gBreak, 1);
  return TRUE;
}

int scramble(const char* logPath, bool restore) {
  Log log(logPath);
  if (!log.ok()) return 2;
  const ConsoleState was = ConsoleState::capture();
  SetConsoleCtrlHandler(onBreak, TRUE);
  SetConsoleMode(in(), ENABLE_PROCESSED_INPUT);
  SetConsoleMode(out(), 0);
  SetConsoleTextAttribute(out(), 0x4E);
  CONSOLE_CURSOR_INFO hidden{1, FALSE};
  SetConsoleCursorInfo(out(), &hidden);
  putCells(0, 0, L" scrambled ", 0x4E);
  DWORD n = 0;
  WriteConsoleW(out(), L"READY", 5, &n, nullptr);
  // Ends on "~" or when the break handler has run; the console keeps
  // delivering other keys meanwhile.
  while (!gBreak) {
    if (WaitForSingleObject(in(), 50) != WAIT_OBJECT_0) continue;
    INPUT_RECORD r;
    if (!ReadConsoleInputW(in(), &r, 1, &n)) break;
    if (n == 1 && r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown && r.Event.KeyEvent.uChar.UnicodeChar == L'~')
      break;
  }
  if (restore) was.restore();
  log.line(std::string(gBreak ? "break " : "key ") + ConsoleState::capture().describe());
  return gBreak ? 3 : 0;
}

// Resizes the console's buffer and window to cols x rows, the window at the
// buffer's top-left: the buffer first where it grows, the window first where
// it shrinks, as the console API requires.
void resizeConsole(SHORT cols, SHORT rows) {
  CONSOLE_SCREEN_BUFFER_INFO b{};
  GetConsoleScreenBufferInfo(out(), &b);
  const COORD larger{b.dwSize.X > cols ? b.dwSize.X : cols, b.dwSize.Y > rows ? b.dwSize.Y : rows};
  if (larger.X != b.dwSize.X || larger.Y != b.dwSize.Y) SetConsoleScreenBufferSize(out(), larger);
  const SMALL_RECT window{0, 0, SHORT(cols - 1), SHORT(rows - 1)};
  SetConsoleWindowInfo(out(), TRUE, &window);
  if (larger.X != cols || larger.Y != rows) SetConsoleScreenBufferSize(out(), COORD{cols, rows});
}

std::wstring widen(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

int host(const char* logPath, const char* commands, int argc, char** argv) {
  Log log(logPath);
  if (!log.ok()) return 2;
  log.line("before " + consoleTitle());
  // The program's path and arguments have no blanks or quotes in the tests.
  std::wstring line;
  for (int i = 0; i < argc; ++i) line += (i ? L" " : L"") + widen(argv[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "console_probe: cannot start the program (%lu)\n", GetLastError());
    return 2;
  }
  CloseHandle(pi.hThread);
  size_t done = 0;  // bytes of COMMANDS carried out
  for (;;) {
    const bool ended = WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0;
    std::ifstream f(commands, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t eol;
    while (text.size() > done && (eol = text.find('\n', done)) != std::string::npos) {
      std::istringstream cmd(text.substr(done, eol - done));
      done = eol + 1;
      std::string word;
      cmd >> word;
      if (word == "size") {
        int cols = 0, rows = 0;
        cmd >> cols >> rows;
        resizeConsole(SHORT(cols), SHORT(rows));
      } else if (word == "title") {
        log.line("during " + consoleTitle());
      }
    }
    if (ended) break;
  }
  log.line("after " + consoleTitle());
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return int(code);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "screen") return screen();
  if (mode == "clear") return clear();
  if (mode == "keys" && argc > 2) return keys(argv[2], argc > 3 && !std::strcmp(argv[3], "processed"));
  if (mode == "state" && argc > 2) return state(argv[2]);
  if (mode == "scramble" && argc > 2) return scramble(argv[2], !(argc > 3 && !std::strcmp(argv[3], "--no-restore")));
  if (mode == "host" && argc > 4) return host(argv[2], argv[3], argc - 4, argv + 4);
  std::fprintf(stderr,
               "usage: console_probe screen | clear | keys LOG [processed] | state LOG |"
               " scramble LOG [--no-restore] | host LOG COMMANDS PROG [ARGS...]\n");
  return 2;
}
