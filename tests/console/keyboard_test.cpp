/*
 * Drives the key buffer, the hot key table and the user break through a Runtime on a headless
 * terminal. Keys are queued first and then read by INKEY or NEXTKEY, and time passes on a fake
 * clock, so waits cost no real time. A break ends the running code by throwing ProgramEnd, after
 * the procedure trace has been written to the screen, where the tests look for it.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/headless_terminal.h"
#include "runtime/hotkeys.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "runtime/userbreak.h"

namespace {

struct Keys : testing::Test {
  // Must stand before rt, whose initialiser fills it. The Runtime takes ownership of the terminal;
  // this pointer only borrows it.
  HeadlessTerminal* term;
  Runtime rt{[this] {
    auto t = std::make_unique<HeadlessTerminal>();
    term = t.get();
    return t;
  }()};
};

TEST_F(Keys, InkeyWaitsOnlyAsLongAsAsked) {
  EXPECT_EQ(INKEY(rt), 0);  // no wait
  EXPECT_EQ(term->clock(), 0);
  EXPECT_EQ(INKEY(rt, 1), 0);  // one second passes on the fake clock
  EXPECT_EQ(term->clock(), 1000);
  // The wait ends when the key arrives, not at its limit: 1000 + 400 gives 1400 on the clock.
  term->pushKeyAfter('x', 400);
  EXPECT_EQ(INKEY(rt, 1), 'x');
  EXPECT_EQ(term->clock(), 1400);
  EXPECT_EQ(LASTKEY(rt), 'x');
  term->pushKeyAfter('y', 5000);
  EXPECT_EQ(INKEY(rt, 0), 'y');  // without limit
  EXPECT_EQ(INKEY(rt), 0);
  EXPECT_EQ(LASTKEY(rt), 0);
}

TEST_F(Keys, NextkeyPeeksAndKeyboardReplacesTheBuffer) {
  term->pushKey('a');
  EXPECT_EQ(NEXTKEY(rt), 'a');
  EXPECT_EQ(NEXTKEY(rt), 'a');
  // The waiting 'a' is dropped here, while KEYBOARD_PUSH below adds its key behind the 'y' still
  // in the buffer.
  __KEYBOARD(rt, "\rxy");
  EXPECT_EQ(INKEY(rt), 13);
  EXPECT_EQ(INKEY(rt), 'x');
  KEYBOARD_PUSH(rt, K_ALT_K);
  EXPECT_EQ(INKEY(rt), 'y');
  EXPECT_EQ(INKEY(rt), K_ALT_K);
  CLEAR_TYPEAHEAD(rt);
  EXPECT_EQ(NEXTKEY(rt), 0);
}

TEST_F(Keys, WithoutATerminalAWaitAnswersNothing) {
  // With no terminal behind it, even a wait without limit has to return at once.
  Keyboard k;
  EXPECT_EQ(k.inkey(0), 0);
  k.push(5);
  EXPECT_EQ(k.inkey(0), 5);
}

TEST_F(Keys, HotKeysAreKeptByCode) {
  int runs = 0;
  EXPECT_FALSE(SETKEY(rt, K_ALT_K, [&](Runtime&) { ++runs; }));
  EXPECT_TRUE(HASKEY(rt, K_ALT_K));
  EXPECT_TRUE(SETKEY(rt, K_ALT_K, nullptr));
  EXPECT_FALSE(HASKEY(rt, K_ALT_K));
  EXPECT_EQ(runs, 0);
}

// A long pass of line output, as the replacement pass writes it.
void longPass(Runtime& rt) {
  Proc outer(rt, "MAIN");
  outer.at(12);
  Proc inner(rt, "ZMIEN_INDEKS");
  for (int i = 0; i < 100000; ++i) {
    // The line alternates between 40 and 41. A key queued before the pass cancels it in the first
    // round, hence the 40 in the trace.
    inner.at(40 + i % 2);
    rt.out.qout(rt, {Value("line " + std::to_string(i))});
    rt.checkBreak();
  }
}

std::string screenText(Runtime& rt) {
  std::string all;
  for (int r = 0; r < rt.screen.rows(); ++r) all += rt.screen.rowText(r) + "\n";
  return all;
}

TEST_F(Keys, AltCEndsAPassWithTheProcedureTrace) {
  term->pushKey(K_ALT_C);
  try {
    longPass(rt);
    FAIL() << "the pass was not cancelled";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  std::string shown = screenText(rt);
  EXPECT_NE(shown.find("Cancelled at: ZMIEN_INDEKS (40)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Called from: MAIN (12)"), std::string::npos) << shown;
}

TEST_F(Keys, TheBreakKeyEndsAWaitToo) {
  term->sendBreak();
  Proc p(rt, "DRUKOWAC");
  p.at(7);
  EXPECT_THROW(INKEY(rt, 0), ProgramEnd);
  EXPECT_NE(screenText(rt).find("Cancelled at: DRUKOWAC (7)"), std::string::npos);
}

TEST_F(Keys, WithCancelOffAltCIsAnOrdinaryKey) {
  SET(rt, SET_CANCEL, Value(false));
  term->pushKey(K_ALT_C);
  term->sendBreak();
  EXPECT_FALSE(pollUserBreak(rt));
  EXPECT_EQ(INKEY(rt), K_ALT_C);
  EXPECT_FALSE(pollUserBreak(rt));  // the dropped break key does not come back
}

TEST_F(Keys, OtherKeysStayWhileTheBreakIsLookedFor) {
  term->pushKey('a');
  term->pushKey('b');
  EXPECT_FALSE(pollUserBreak(rt));
  term->pushKey(K_ALT_C);
  EXPECT_TRUE(pollUserBreak(rt));
  // Clears the break just found, so that INKEY can show that both ordinary keys are still there in
  // their order.
  rt.keys.breakPending = false;
  EXPECT_EQ(INKEY(rt), 'a');
  EXPECT_EQ(INKEY(rt), 'b');
}

}  // namespace
