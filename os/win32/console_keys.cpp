#include "os/win32/console_keys.h"

#include <windows.h>

#include <optional>

#include "os/glyphs.h"
#include "os/keydecode.h"
#include "os/keytable.h"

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

}  // namespace

int keyCode(const ConsoleKey& k) {
  if (isModifierOnly(k.vk)) return 0;
  const bool shift = k.state & SHIFT_PRESSED;
  const bool ctrl = k.state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = k.state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  // AltGr is Ctrl and Alt together; with a character it types a letter (ą on
  // the Polish keyboard), never an Alt key.
  const bool altGrLetter = ctrl && alt && k.ch >= 32;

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
  if (k.ch == 0) return 0;
  if (k.ch < 128) return k.ch;  // ASCII, and Ctrl+letter as its control code
  const int byte = cp852FromUnicode(k.ch);
  return byte < 0 ? 0 : byte;
}

bool isBreakKey(const ConsoleKey& k) {
  const bool ctrl = k.state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = k.state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  return (k.vk == 'C' && ctrl && !alt) || k.vk == VK_CANCEL;
}

}  // namespace os::win32
