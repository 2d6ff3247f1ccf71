// Key events of the Windows console (ReadConsoleInputW) as the key codes the
// procedures compare: the same codes the POSIX terminal gives for the same
// keys. One table of virtual keys (os/keytable.h for the special keys), one
// function; no event is looked at anywhere else.
#pragma once

#include <cstdint>

namespace os::win32 {

// One key-down event as the console delivers it.
struct ConsoleKey {
  uint16_t vk = 0;        // virtual-key code
  uint32_t state = 0;     // control-key state (SHIFT_PRESSED, LEFT_ALT_PRESSED, ...)
  char16_t ch = 0;        // the character typed, 0 when none
};

// The key code, or 0 for an event that is no key of its own (a modifier
// pressed alone, a character the code page lacks, an unknown key).
int keyCode(const ConsoleKey& k);

// Ctrl+C as a key event: the break key (the console sends it as an event
// when processed input is off, as on Windows; Wine calls the control
// handler instead).
bool isBreakKey(const ConsoleKey& k);

}  // namespace os::win32
