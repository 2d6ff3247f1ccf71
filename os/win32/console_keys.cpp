#include "os/win32/console_keys.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "os/portable/glyphs.h"
#include "os/portable/keydecode.h"
#include "os/portable/keytable.h"

namespace os::win32 {
namespace {

using K = SpecialKey;

std::optional<SpecialKey> specialKey(uint16_t vk) {
  switch (vk) {
    case VK_UP: return K::Up;
    case VK_DOWN: return K::Down;
    case VK_RIGHT: return K::Right;
    case VK_LEFT: return K::Left;
    case VK_HOME: return K::Home;
    case VK_END: return K::End;
    case VK_INSERT: return K::Ins;
    case VK_DELETE: return K::Del;
    case VK_PRIOR: return K::PgUp;
    case VK_NEXT: return K::PgDn;
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) return SpecialKey(int(K::F1) + (vk - VK_F1));
  return std::nullopt;
}

bool isModifierOnly(uint16_t vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL:
    case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
      return true;
    default:
      return false;
  }
}

// Keys of the numeric keypad that type a digit: with NumLock on the digit
// keys, with it off the movement keys they double as, told from the
// separate movement keys by the missing ENHANCED_KEY flag.
bool isKeypadDigit(const ConsoleKey& k) {
  if (k.vk >= VK_NUMPAD0 && k.vk <= VK_NUMPAD9) return true;
  if (k.state & ENHANCED_KEY) return false;
  switch (k.vk) {
    case VK_INSERT: case VK_END: case VK_DOWN: case VK_NEXT: case VK_LEFT: case VK_CLEAR: case VK_RIGHT:
    case VK_HOME: case VK_UP: case VK_PRIOR:
      return true;
    default:
      return false;
  }
}

// A character as its key code: ASCII as it is (Ctrl+letter as its control
// code), anything else as its code page 852 byte, 0 when the code page lacks it.
int characterCode(char16_t ch) {
  if (ch == 0) return 0;
  if (ch < 128) return ch;
  const int byte = cp852FromUnicode(ch);
  return byte < 0 ? 0 : byte;
}

}  // namespace

int keyCode(const ConsoleKey& k) {
  // Windows delivers the character of an Alt code (Alt+0165) with the
  // release of Alt; every other release repeats a key already taken.
  if (!k.down) return k.vk == VK_MENU ? characterCode(k.ch) : 0;
  if (isModifierOnly(k.vk)) return 0;
  const bool shift = k.state & SHIFT_PRESSED;
  const bool ctrl = k.state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = k.state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  // AltGr is Ctrl and Alt together; with a character it types a letter (ą on
  // the Polish keyboard), never an Alt key.
  const bool altGrLetter = ctrl && alt && k.ch >= 32;
  // Alt alone held over the keypad's digits types an Alt code, not Alt+arrows.
  if (alt && !ctrl && isKeypadDigit(k)) return 0;

  if (auto special = specialKey(k.vk)) return specialKeyCode(*special, shift, ctrl, alt);
  switch (k.vk) {
    // Esc brings no character under Wine; Enter, Backspace and Tab keep
    // their codes whatever modifier is held.
    case VK_ESCAPE: return 27;
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return shift ? specialKeyCode(K::BackTab, shift, ctrl, alt) : 9;
    default: break;
  }
  if (alt && !altGrLetter && ((k.vk >= 'A' && k.vk <= 'Z') || (k.vk >= '0' && k.vk <= '9')))
    return altKey(char(k.vk));
  return characterCode(k.ch);
}

bool isBreakKey(const ConsoleKey& k) {
  if (!k.down) return false;
  const bool ctrl = k.state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = k.state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  return (k.vk == 'C' && ctrl && !alt) || k.vk == VK_CANCEL;
}

KeyEventResult decodeKeyEvent(const KEY_EVENT_RECORD& e) {
  const ConsoleKey key{e.wVirtualKeyCode, e.dwControlKeyState, char16_t(e.uChar.UnicodeChar), e.bKeyDown != FALSE};
  if (isBreakKey(key)) return {0, 0, true};
  const int code = keyCode(key);
  if (code == 0) return {};
  return {code, std::max<int>(e.wRepeatCount, 1), false};
}

}  // namespace os::win32
