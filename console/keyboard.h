// Keyboard: the key buffer and the INKEY family. Keys come from the terminal
// backend (or a test script) as the key codes the procedures compare.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace os {
class Terminal;
}  // namespace os

// A hot key's action; it runs while an entry field is read. SETKEY
// (runtime/hotkeys.h) installs them.
using HotKeyAction = std::function<void()>;

// A light-bar menu item placed with @ ... PROMPT, waiting for MENU TO.
struct MenuPrompt {
  int row = 0, col = 0;
  std::string text;
};

enum KeyCode : int {
  K_CTRL_A = 1, K_HOME = 1,
  K_RIGHT = 4, K_UP = 5, K_END = 6,
  K_PGDN = 3, K_BS = 8, K_TAB = 9, K_ENTER = 13,
  K_PGUP = 18, K_LEFT = 19, K_DOWN = 24,
  K_ESC = 27, K_CTRL_PGDN = 30, K_CTRL_PGUP = 31,
  K_SPACE = 32,
  K_F5 = -4, K_CTRL_F5 = -24, K_ALT_F5 = -34,
  K_ALT_W = 273, K_ALT_E = 274, K_ALT_P = 281, K_ALT_K = 293,
  K_ALT_C = 302, K_ALT_B = 304,
};

class Keyboard {
 public:
  void attach(os::Terminal* t) { term_ = t; }
  os::Terminal* terminal() const { return term_; }

  // INKEY(seconds): seconds < 0 means no wait, 0 waits without limit, > 0 waits
  // at most that long. Answers 0 when nothing came. Sets LASTKEY.
  int inkey(double seconds = -1);
  int lastKey() const { return last_; }
  void setLastKey(int k) { last_ = k; }
  // NEXTKEY: the next pending key without removing it, 0 if none.
  int nextKey();
  // CLEAR TYPEAHEAD.
  void clear();
  // __KEYBOARD / tests: appends keys to the buffer.
  void push(int key);

  // The break key (SIGINT) sets this; the runtime checks it.
  bool breakPending = false;

  // Hot keys (SETKEY) by key code.
  std::map<int, HotKeyAction> hotKeys;
  // The entry-field reader's state as hot keys see it: the variable of the
  // field being read ("" outside a read) and a request to show it again.
  std::string readVar;
  bool readRefresh = false;
  // Menu items waiting for MENU TO.
  std::vector<MenuPrompt> prompts;

 private:
  void poll(int timeoutMs);  // moves keys from the terminal into the buffer
  std::deque<int> buf_;
  int last_ = 0;
  os::Terminal* term_ = nullptr;
};
