// Console key events as key codes: what Wine and Windows deliver for the
// keys the program uses (docs/WINDOWS.md lists the events), the same codes
// the POSIX terminal gives, and the break key.
#include "os/win32/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

using os::win32::ConsoleKey;
using os::win32::decodeKeyEvent;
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
      {"Alt+Down (the separate arrow keys)", {VK_DOWN, kAlt | ENHANCED_KEY, 0}, 416},
      {"Alt+Down on the keypad: a digit of an Alt code", {VK_DOWN, kAlt, 0}, 0},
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

// The key codes a run of key events gives, as the terminal reads them; -1
// stands for the break key.
std::vector<int> codesOf(std::initializer_list<KEY_EVENT_RECORD> events) {
  std::vector<int> codes;
  for (const KEY_EVENT_RECORD& e : events) {
    const os::win32::KeyEventResult r = decodeKeyEvent(e);
    if (r.breakKey) codes.push_back(-1);
    codes.insert(codes.end(), size_t(r.count), r.code);
  }
  return codes;
}

KEY_EVENT_RECORD down(WORD vk, DWORD state, wchar_t ch = 0, WORD repeat = 1) {
  KEY_EVENT_RECORD e{};
  e.bKeyDown = TRUE;
  e.wRepeatCount = repeat;
  e.wVirtualKeyCode = vk;
  e.dwControlKeyState = state;
  e.uChar.UnicodeChar = ch;
  return e;
}

KEY_EVENT_RECORD up(WORD vk, DWORD state, wchar_t ch = 0) {
  KEY_EVENT_RECORD e = down(vk, state, ch);
  e.bKeyDown = FALSE;
  return e;
}

// Alt held while digits are typed on the numeric keypad: Windows delivers the
// character with the release of Alt (Wine has no Alt codes). The digits are
// no keys of their own, with NumLock on (VK_NUMPAD0..9) or off (the keypad's
// movement keys, without the ENHANCED_KEY flag of the separate ones).
TEST(ConsoleKeys, AnAltCodeGivesItsCharacterOnceWhenAltIsReleased) {
  constexpr DWORD kNum = NUMLOCK_ON;
  // Alt+0165 with NumLock on: A with ogonek (code page 852 byte 0xA4).
  EXPECT_EQ(codesOf({down(VK_MENU, kAlt | kNum), down(VK_NUMPAD0, kAlt | kNum), up(VK_NUMPAD0, kAlt | kNum),
                     down(VK_NUMPAD1, kAlt | kNum), up(VK_NUMPAD1, kAlt | kNum), down(VK_NUMPAD6, kAlt | kNum),
                     up(VK_NUMPAD6, kAlt | kNum), down(VK_NUMPAD5, kAlt | kNum), up(VK_NUMPAD5, kAlt | kNum),
                     up(VK_MENU, kNum, L'\u0104')}),
            std::vector<int>{0xA4});
  // Alt+165 with NumLock off (keypad 1, 6, 5 are End, Right, Clear): a with
  // ogonek, and no Alt+End or Alt+Right on the way.
  EXPECT_EQ(codesOf({down(VK_MENU, kAlt), down(VK_END, kAlt), up(VK_END, kAlt), down(VK_RIGHT, kAlt),
                     up(VK_RIGHT, kAlt), down(VK_CLEAR, kAlt), up(VK_CLEAR, kAlt), up(VK_MENU, 0, L'\u0105')}),
            std::vector<int>{0xA5});
  // Alt+65 from the right Alt: an ASCII letter.
  EXPECT_EQ(codesOf({down(VK_MENU, RIGHT_ALT_PRESSED | ENHANCED_KEY), down(VK_NUMPAD6, RIGHT_ALT_PRESSED | kNum),
                     down(VK_NUMPAD5, RIGHT_ALT_PRESSED | kNum), up(VK_MENU, ENHANCED_KEY | kNum, L'A')}),
            std::vector<int>{'A'});
}

TEST(ConsoleKeys, ReleasesOtherwiseGiveNothingAndAltKeysStayAltKeys) {
  // A key pressed and released is one key; Alt pressed and released alone is none.
  EXPECT_EQ(codesOf({down('A', 0, L'a'), up('A', 0, L'a'), down(VK_MENU, kAlt), up(VK_MENU, 0)}),
            std::vector<int>{'a'});
  // Alt+K, Alt+F5 and Alt+Down from the separate arrow keys are the viewer's keys.
  EXPECT_EQ(codesOf({down(VK_MENU, kAlt), down('K', kAlt, L'k'), up('K', kAlt, L'k'), down(VK_F5, kAlt),
                     down(VK_DOWN, kAlt | ENHANCED_KEY), up(VK_MENU, 0)}),
            (std::vector<int>{293, -34, 416}));
  // A held key repeats; the repeated break key is one break, its release none.
  EXPECT_EQ(codesOf({down(VK_DOWN, ENHANCED_KEY, 0, 3), down('C', kCtrl, 3), up('C', kCtrl, 3)}),
            (std::vector<int>{24, 24, 24, -1}));
  // The keypad's arrows without Alt stay arrows.
  EXPECT_EQ(codesOf({down(VK_UP, 0), down(VK_NUMPAD8, kAlt | kCtrl)}), std::vector<int>{5});
}

}  // namespace
