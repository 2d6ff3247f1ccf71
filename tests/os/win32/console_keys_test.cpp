// Console key events as key codes: what Wine and Windows deliver for the
// keys the program uses (docs/WINDOWS.md lists the events), the same codes
// the POSIX terminal gives, and the break key.
#include "os/win32/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using os::win32::ConsoleKey;
using os::win32::isBreakKey;
using os::win32::keyCode;

constexpr uint32_t kShift = SHIFT_PRESSED, kCtrl = LEFT_CTRL_PRESSED, kAlt = LEFT_ALT_PRESSED;
constexpr uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;

TEST(ConsoleKeys, EventsBecomeTheProgramsKeyCodes) {
  struct Case {
    const char* what;
    ConsoleKey key;
    int code;
  } cases[] = {
      {"a", {'A', 0, u'a'}, 'a'},
      {"A", {'A', kShift, u'A'}, 'A'},
      {"Enter", {VK_RETURN, 0, 13}, 13},
      {"Esc without a character (Wine)", {VK_ESCAPE, 0, 0}, 27},
      {"Esc with its character", {VK_ESCAPE, 0, 27}, 27},
      {"Backspace", {VK_BACK, 0, 8}, 8},
      {"Tab", {VK_TAB, 0, 9}, 9},
      {"Shift+Tab", {VK_TAB, kShift, 9}, 271},
      {"Up", {VK_UP, 0, 0}, 5},
      {"Shift+Up is Up", {VK_UP, kShift, 0}, 5},
      {"Down", {VK_DOWN, 0, 0}, 24},
      {"Left", {VK_LEFT, 0, 0}, 19},
      {"Right", {VK_RIGHT, 0, 0}, 4},
      {"Home", {VK_HOME, 0, 0}, 1},
      {"End", {VK_END, 0, 0}, 6},
      {"PgUp", {VK_PRIOR, 0, 0}, 18},
      {"PgDn", {VK_NEXT, 0, 0}, 3},
      {"Ctrl+PgUp", {VK_PRIOR, kCtrl, 0}, 31},
      {"Ctrl+PgDn with the right Ctrl", {VK_NEXT, RIGHT_CTRL_PRESSED, 0}, 30},
      {"Ctrl+Up", {VK_UP, kCtrl, 0}, 397},
      {"Alt+Down", {VK_DOWN, kAlt, 0}, 416},
      {"Ins", {VK_INSERT, 0, 0}, 22},
      {"Del", {VK_DELETE, 0, 0}, 7},
      {"F1", {VK_F1, 0, 0}, 28},
      {"F5", {VK_F5, 0, 0}, -4},
      {"Ctrl+F5", {VK_F5, kCtrl, 0}, -24},
      {"Alt+F5", {VK_F5, kAlt, 0}, -34},
      {"Shift+F5", {VK_F5, kShift, 0}, -14},
      {"F12", {VK_F12, 0, 0}, -41},
      {"Alt+K", {'K', kAlt, u'k'}, 293},
      {"Alt+W", {'W', kAlt, u'w'}, 273},
      {"Alt+B", {'B', kAlt, u'b'}, 304},
      {"Alt+P", {'P', kAlt, u'p'}, 281},
      {"Alt+E", {'E', kAlt, u'e'}, 274},
      {"Alt+C", {'C', kAlt, u'c'}, 302},
      {"Alt+Shift+K", {'K', kAlt | kShift, u'K'}, 293},
      {"Alt+K without a character", {'K', RIGHT_ALT_PRESSED, 0}, 293},
      {"Alt+1", {'1', kAlt, u'1'}, 376},
      {"Ctrl+A as its control code", {'A', kCtrl, 1}, 1},
      {"a typed letter without a key (tmux UTF-8)", {0, 0, u'\u0105'}, 0xA5},
      {"AltGr+A on the Polish keyboard", {'A', kAltGr, u'\u0105'}, 0xA5},
      {"AltGr+Shift+Z", {'Z', kAltGr | kShift, u'\u017B'}, 0xBD},
      {"AltGr+C", {'C', kAltGr, u'\u0107'}, 0x86},
      {"a digit from the keypad", {VK_NUMPAD5, NUMLOCK_ON, u'5'}, '5'},
      {"a character the code page lacks", {0, 0, u'\u4E2D'}, 0},
      {"Shift alone", {VK_SHIFT, kShift, 0}, 0},
      {"Ctrl alone", {VK_CONTROL, kCtrl, 0}, 0},
      {"Alt alone", {VK_MENU, kAlt, 0}, 0},
      {"Caps Lock", {VK_CAPITAL, CAPSLOCK_ON, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(keyCode(c.key), c.code) << c.what;
}

TEST(ConsoleKeys, CtrlCAndCtrlBreakAreTheBreakKeyAndAltCIsAKey) {
  EXPECT_TRUE(isBreakKey({'C', kCtrl, 3}));
  EXPECT_TRUE(isBreakKey({'C', RIGHT_CTRL_PRESSED | kShift, 3}));
  EXPECT_TRUE(isBreakKey({VK_CANCEL, kCtrl, 3}));
  EXPECT_FALSE(isBreakKey({'C', 0, u'c'}));
  EXPECT_FALSE(isBreakKey({'C', kAlt, u'c'}));
  EXPECT_FALSE(isBreakKey({'C', kAltGr, u'\u0107'}));  // a Polish letter
  EXPECT_FALSE(isBreakKey({VK_NEXT, 0, 0}));  // PgDn shares the code 3, not the key
}

}  // namespace
