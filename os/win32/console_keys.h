// Key events of the Windows console (ReadConsoleInputW) as the key codes the
// procedures compare: the same codes the POSIX terminal gives for the same
// keys. One table of virtual keys (os/portable/keytable.h for the special keys), one
// function; no event is looked at anywhere else.
#pragma once

#include <windows.h>

#include <cstdint>

namespace os::win32 {

// One key event as the console delivers it.
struct ConsoleKey {
  uint16_t vk = 0;        // virtual-key code
  uint32_t state = 0;     // control-key state (SHIFT_PRESSED, LEFT_ALT_PRESSED, ..., ENHANCED_KEY)
  char16_t ch = 0;        // the character typed, 0 when none
  bool down = true;       // key-down; key-ups matter only for Alt codes (below)
};

// The key code, or 0 for an event that is no key of its own (a modifier
// pressed alone, a character the code page lacks, an unknown key, a key
// released). A character typed as an Alt code (Alt held, digits on the
// numeric keypad) arrives with the release of Alt; the keypad's digits
// themselves give nothing.
int keyCode(const ConsoleKey& k);

// Ctrl+C as a key event: the break key (the console sends it as an event
// when processed input is off, as on Windows; Wine calls the control
// handler instead). Only its key-down counts.
bool isBreakKey(const ConsoleKey& k);

// What one key event gives the program: the key code `count` times (the
// event's repeat count; 0 times when it is no key), or the break key.
struct KeyEventResult {
  int code = 0;
  int count = 0;
  bool breakKey = false;
};
KeyEventResult decodeKeyEvent(const KEY_EVENT_RECORD& e);

}  // namespace os::win32
