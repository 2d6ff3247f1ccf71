#include <gtest/gtest.h>

#include "console/console.h"
#include "console/gets.h"
#include "runtime/hotkeys.h"
#include "runtime/runtime.h"
#include "tests/support/script_terminal.h"

namespace {

struct Gets : testing::Test {
  ScriptTerminal* term;
  Runtime rt{[this] {
    auto t = std::make_unique<ScriptTerminal>();
    term = t.get();
    return t;
  }()};
  std::string var(const char* name) { return rt.memvars.find(name)->str(); }
  double num(const char* name) { return rt.memvars.find(name)->num(); }
};

TEST_F(Gets, CapitalsFieldTakesTypedTextAndEndsOnEnter) {
  rt.memvars.declarePrivate("PLIK_WYN", Value(std::string(25, ' ')));
  __GET(rt, 24, 23, "PLIK_WYN", "@!");
  EXPECT_EQ(rt.screen.at(24, 23).attr, 0x70);  // shown in the unselected colour
  term->text("abc.txt\r");
  EXPECT_TRUE(READMODAL(rt));
  EXPECT_EQ(var("PLIK_WYN"), "ABC.TXT" + std::string(18, ' '));
  EXPECT_EQ(LASTKEY(rt), 13);
  EXPECT_EQ(rt.screen.rowText(24).substr(23, 8), "ABC.TXT ");
  EXPECT_TRUE(rt.memvars.find("GETLIST")->arr().empty());
  EXPECT_FALSE(READMODAL(rt));  // nothing pending any more
}

TEST_F(Gets, SidewaysScrollingWindow) {
  rt.memvars.declarePrivate("E", Value(std::string(40, ' ')));
  __GET(rt, 24, 8, "E", "@S30");
  EXPECT_EQ(rt.screen.rowText(24).substr(8, 31), std::string(30, ' ') + " ");
  std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";
  term->text(typed);
  term->keys({K_HOME, K_ENTER});
  READMODAL(rt);
  // While the 36th character was typed the window showed characters 8 to 37.
  const ScreenShot& afterTyping = term->shots[typed.size()];
  EXPECT_EQ(afterTyping.rows[24].substr(8, 30), "hijklmnopqrstuvwxyz0123456789 ");
  EXPECT_EQ(afterTyping.col, 37);
  EXPECT_EQ(afterTyping.rows[24].substr(38, 2), "  ");  // nothing beyond the window
  const ScreenShot& afterHome = term->shots.back();
  EXPECT_EQ(afterHome.rows[24].substr(8, 30), typed.substr(0, 30));
  EXPECT_EQ(afterHome.col, 8);
  EXPECT_EQ(var("E"), typed + "    ");
}

TEST_F(Gets, TwoDigitNumber) {
  rt.memvars.declarePrivate("M_N1", Value(0));
  __GET(rt, 24, 28, "M_N1", "99");
  EXPECT_EQ(rt.screen.rowText(24).substr(28, 2), " 0");
  term->keys({'a', '5', K_ENTER});  // a letter is refused
  EXPECT_TRUE(READMODAL(rt));
  EXPECT_EQ(num("M_N1"), 5);
  EXPECT_EQ(rt.screen.rowText(24).substr(28, 2), " 5");

  // Typing past the end leaves the last field and ends the read.
  __GET(rt, 24, 28, "M_N1", "99");
  term->keys({'1', '2', '3'});
  READMODAL(rt);
  EXPECT_EQ(num("M_N1"), 12);
  EXPECT_EQ(LASTKEY(rt), '2');
  EXPECT_EQ(INKEY(rt), '3');

  // Esc leaves the variable as it was.
  __GET(rt, 24, 28, "M_N1", "99");
  term->keys({'7', K_ESC});
  EXPECT_FALSE(READMODAL(rt));
  EXPECT_EQ(num("M_N1"), 12);
  EXPECT_EQ(LASTKEY(rt), 27);
  EXPECT_EQ(rt.screen.rowText(24).substr(28, 2), "12");
}

TEST_F(Gets, EditingKeysInsideAField) {
  rt.memvars.declarePrivate("T", Value("abcdef"));
  __GET(rt, 2, 0, "T", "");
  // Right twice, Backspace (removes b), Del (removes c), Ins, type X, End,
  // type Z into the last place, which also ends the read.
  term->keys({K_RIGHT, K_RIGHT, K_BS, 7, 22, 'X', K_END, 'Z'});
  READMODAL(rt);
  EXPECT_EQ(var("T"), "aXdefZ");
  EXPECT_EQ(term->pending(), 0u);
}

TEST_F(Gets, SeveralFieldsEnterUpAndDown) {
  rt.memvars.declarePrivate("OD", Value(std::string(5, ' ')));
  rt.memvars.declarePrivate("DO", Value(std::string(5, ' ')));
  __GET(rt, 24, 18, "OD", "@!");
  __GET(rt, 24, 60, "DO", "@!");
  term->keys({'a', K_ENTER, 'b', K_UP, 'c', K_DOWN, K_DOWN, K_ENTER});
  READMODAL(rt);
  EXPECT_EQ(var("OD"), "C    ");
  EXPECT_EQ(var("DO"), "B    ");
  EXPECT_EQ(LASTKEY(rt), 13);
}

TEST_F(Gets, HotKeySeesTheFieldAndWritesItBack) {
  rt.memvars.declarePrivate("M_N1", Value(0));
  std::string seenVar;
  double seenValue = -1;
  SETKEY(rt, K_ALT_K, [&](Runtime& r) {
    seenVar = READVAR(r);
    seenValue = r.memvars.find(seenVar)->num();
    r.memvars.assign(seenVar, Value(seenValue + 3));
    GET_REFRESH(r);
  });
  __GET(rt, 24, 28, "M_N1", "99");
  term->keys({'5', K_ALT_K});
  term->keys({K_ENTER});
  READMODAL(rt);
  EXPECT_EQ(seenVar, "M_N1");
  EXPECT_EQ(seenValue, 5);
  EXPECT_EQ(num("M_N1"), 8);
  EXPECT_EQ(term->shots.back().rows[24].substr(28, 2), " 8");  // shown again before Enter
  EXPECT_EQ(READVAR(rt), "");
}

// A hot key that leaves the variable as it was (the calculator on a text
// field) must not move the field's cursor: typing goes on behind "abc".
TEST_F(Gets, HotKeyThatChangesNothingKeepsTheCursor) {
  rt.memvars.declarePrivate("PLIK_WYN", Value(std::string(25, ' ')));
  int runs = 0;
  SETKEY(rt, K_ALT_K, [&](Runtime& r) {
    ++runs;
    SETPOS(r, 0, 0);  // the action moves the screen's cursor elsewhere
  });
  __GET(rt, 24, 23, "PLIK_WYN", "@!");
  term->text("abc");
  term->keys({K_ALT_K});
  term->text("d");
  term->keys({K_ALT_K, K_LEFT, K_ALT_K});
  term->text("x\r");
  READMODAL(rt);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(var("PLIK_WYN"), "ABCX" + std::string(21, ' '));
  // Shots are taken as each key is read: the one after the first Alt+K
  // shows the cursor behind "ABC".
  const ScreenShot& back = term->shots[4];
  EXPECT_EQ(back.row, 24);
  EXPECT_EQ(back.col, 26);
}

TEST_F(Gets, LightBarMenu) {
  __ATPROMPT(rt, 16, 48, "1. LPT1");
  __ATPROMPT(rt, 17, 48, "2. LPT2");
  term->keys({K_DOWN, K_UP, K_UP, K_ENTER});
  EXPECT_EQ(__MENUTO(rt, 2), 1);
  EXPECT_EQ(term->shots[0].attr(17, 48), 0x70);  // the lit item in the enhanced colour
  EXPECT_EQ(term->shots[0].attr(16, 48), 0x07);
  EXPECT_EQ(rt.screen.at(16, 48).attr, 0x07);  // nothing lit afterwards

  __ATPROMPT(rt, 16, 48, "1. LPT1");
  __ATPROMPT(rt, 17, 48, "2. LPT2");
  term->keys({K_ESC});
  EXPECT_EQ(__MENUTO(rt, 1), 0);

  __ATPROMPT(rt, 16, 48, "1. LPT1");
  __ATPROMPT(rt, 17, 48, "2. LPT2");
  term->keys({'2'});
  EXPECT_EQ(__MENUTO(rt, 1), 2);
  EXPECT_EQ(__MENUTO(rt, 1), 0);  // no items left
}

}  // namespace
