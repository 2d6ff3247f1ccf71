// The terminal: where the screen is shown and keys come from.
//
// The console's Screen (console/screen.h) is the truth about what the user
// sees; a Terminal only mirrors it, through the read-only ScreenImage below,
// and turns what the user types into the key codes the procedures compare
// (console/keyboard.h lists them). The real backend is the process's own
// terminal (os/posix: a terminal in raw mode; os/win32: the Windows
// console); console/headless_terminal.h serves tests and tools.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace os {

// One character cell of the text screen: a byte of the console code page
// (852) and a PC colour attribute (low nibble foreground, high nibble
// background; 0x07 is the start colour).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// What a terminal shows: the cells, the cursor and the bells rung so far.
class ScreenImage {
 public:
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // The cols() cells of one row, left to right.
  virtual const Cell* rowCells(int row) const = 0;
  // Cursor position (0-based) and whether it is shown.
  virtual int row() const = 0;
  virtual int col() const = 0;
  virtual bool cursorVisible() const = 0;
  // Bells rung since the start; a terminal sounds the ones it has not yet.
  virtual int bells() const = 0;

 protected:
  ~ScreenImage() = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Size at start, in cells; the screen keeps it for the whole run.
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // Shows the image's changes. May hold them back for a few tens of
  // milliseconds while output goes on; `force` shows them at once. The image
  // must outlive the terminal's next present() or readKey().
  virtual void present(const ScreenImage& s, bool force) = 0;
  // The next key code, waiting at most `timeoutMs` (-1 without limit); 0 when
  // none came. Shows held-back changes before it waits, and the whole image
  // again as soon as the terminal was invalidated, also in the middle of a
  // wait. May answer 0 early when a break or the end of the process was
  // signalled (see takeBreak and ending).
  virtual int readKey(int timeoutMs) = 0;
  // The terminal may have lost what it showed: its window was resized, the
  // program was stopped and continued while other output went to it. The
  // next time it shows the image (present, or readKey at once) it draws all
  // of it, not only the changes. A backend calls this itself when its system
  // reports such an event (POSIX: SIGWINCH and SIGCONT; Windows: a buffer
  // size event); the image stays the truth either way.
  virtual void invalidate() {}
  // Milliseconds on this terminal's clock (monotonic; only differences
  // count).
  virtual int64_t nowMs() = 0;
  // Puts the terminal back as it was found: modes, colours, cursor shape.
  // What the program left on the screen stays; the cursor goes to the start
  // of the first row below everything shown (see rowBelowContent), the
  // terminal scrolling by one row when that is past its last row, so what
  // the shell writes next starts on a fresh line. Safe to call more than
  // once; nothing is shown afterwards.
  virtual void restore() {}
  // Drops keys typed but not yet read (CLEAR TYPEAHEAD).
  virtual void discardTypeahead() {}
  // Whether the user asked for a break: the break key (Ctrl+C) was pressed,
  // or, when `altC` is set, an Alt+C (302) waits in the input (it is taken
  // out; other keys stay). A pending break key is consumed even when
  // `altC` is false. Cheap enough for every line of output: a real terminal
  // looks at its input at most every few tens of milliseconds.
  virtual bool takeBreak(bool altC) { (void)altC; return false; }
  // Whether the process was told to end (terminated, hung up, its terminal
  // gone): it then ends like a user break, whatever setting 12 says.
  virtual bool ending() const { return false; }
};

// The first row below the lowest row that shows anything (a character other
// than a blank, or a background colour): 0 for an empty image, rows() when
// its last row shows something. Where a terminal's restore() leaves the
// cursor.
int rowBelowContent(const ScreenImage& s);

// Opens the terminal the program was started in (standard input and output
// on POSIX, the console window on Windows). Answers nullptr with the reason
// in `whyNot` when there is none or it is smaller than 80 columns by 25
// rows; nothing on the terminal has been changed then.
std::unique_ptr<Terminal> openTerminal(std::string& whyNot);

}  // namespace os
