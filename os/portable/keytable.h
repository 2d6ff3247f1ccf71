// The special keys of the PC keyboard and the key codes they give, plain and
// with one modifier, as the console input delivers them. Both terminals read
// it: the POSIX one after decoding xterm sequences (os/portable/keydecode.h), the
// Windows one from the console's virtual keys (os/win32/console_keys.h).
#pragma once

namespace os {

enum class SpecialKey { Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn, BackTab,
                        F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };

// The key's code. Ctrl wins over Alt, Alt over Shift, as the PC keyboard
// reports one of them; shifted movement keys give the plain codes, Shift+Tab
// (BackTab) the same code with any modifier.
int specialKeyCode(SpecialKey key, bool shift, bool ctrl, bool alt);

}  // namespace os
