#include <gtest/gtest.h>

#include "console/console.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"
#include "tests/support/script_terminal.h"
#include "ui/okno.h"

namespace {

struct Okno : testing::Test {
  ScriptTerminal* term;
  Runtime rt{[this] {
    auto t = std::make_unique<ScriptTerminal>();
    term = t.get();
    return t;
  }()};
  ScreenShot before;

  // A screen full of text in several colours, the cursor off at (5, 7) and a
  // colour setting of the caller's own, so that every restore shows.
  Okno() {
    for (int r = 0; r < 25; ++r) {
      std::string row;
      for (int c = 0; c < 80; ++c) row.push_back(char('a' + (r + c) % 26));
      rt.screen.put(r, 0, row, uint8_t(0x10 + r % 7));
    }
    SETCOLOR(rt, "GR+/B,W/R");
    SETPOS(rt, 5, 7);
    SETCURSOR(rt, 0);
    before = shoot(rt.screen);
  }

  // The rows as the window should draw them over the caller's screen.
  std::vector<std::string> windowRows(std::string_view text, int textCol, bool withAnswerBox,
                                      std::string_view answer = " ") {
    std::vector<std::string> rows = before.rows;
    auto over = [&](int r, int c, std::string_view s) {
      for (size_t i = 0; i < s.size(); ++i)
        if (c + int(i) >= 0 && c + int(i) < 80) rows[size_t(r)][size_t(c) + i] = s[i];
    };
    over(15, 30, "\xC9" + std::string(41, '\xCD') + "\xBB");
    for (int r = 16; r <= 18; ++r) over(r, 30, "\xBA" + std::string(41, ' ') + "\xBA");
    over(19, 30, "\xC8" + std::string(41, '\xCD') + "\xBC");
    over(17, textCol, text);
    if (withAnswerBox) {
      over(18, 37, "\xDA" + std::string(27, '\xC4') + "\xBF");
      over(19, 37, "\xB3" + std::string(27, ' ') + "\xB3");
      over(19, 38, "      [T/N]  ? ");
      over(19, 53, answer);
      over(20, 37, "\xC0" + std::string(27, '\xC4') + "\xD9");
    }
    return rows;
  }

  void expectRestored() {
    ScreenShot now = shoot(rt.screen);
    EXPECT_EQ(now.rows, before.rows);
    EXPECT_EQ(now.cells, before.cells);
    EXPECT_EQ(now.row, 5);
    EXPECT_EQ(now.col, 7);
    EXPECT_EQ(SETCOLOR(rt), "GR+/B,W/R,N/N,N/N,N/W");
  }
};

TEST_F(Okno, PodmienicIgnoresEnterAndEscAndAnswersT) {
  term->keys({K_ENTER, K_ESC, 'x', K_DOWN, 't'});
  EXPECT_TRUE(OKNO(rt, "Podmienic ?", " "));
  ASSERT_EQ(term->shots.size(), 5u);
  const ScreenShot& w = term->shots[0];
  EXPECT_EQ(w.rows, windowRows("Podmienic ?", 46, true));
  for (const ScreenShot& s : term->shots) EXPECT_EQ(s.cells, w.cells);  // nothing moved
  EXPECT_EQ(w.row, 19);
  EXPECT_EQ(w.col, 53);
  EXPECT_TRUE(w.cursor);
  // Colours: frame "0/7", cleared inside "W/N", question "W+/N", prompt and
  // answer box "W/N", answer "W+/R".
  EXPECT_EQ(w.attr(15, 30), 0x70);
  EXPECT_EQ(w.attr(19, 72), 0x70);
  EXPECT_EQ(w.attr(16, 40), 0x07);
  EXPECT_EQ(w.attr(17, 46), 0x0F);
  EXPECT_EQ(w.attr(17, 56), 0x0F);
  EXPECT_EQ(w.attr(17, 57), 0x07);
  EXPECT_EQ(w.attr(18, 37), 0x07);
  EXPECT_EQ(w.attr(19, 44), 0x07);
  EXPECT_EQ(w.attr(19, 53), 0x4F);
  EXPECT_EQ(w.attr(19, 54), 0x07);
  EXPECT_EQ(w.attr(20, 36), before.attr(20, 36));  // row 20 only under the answer box

  expectRestored();
  EXPECT_TRUE(rt.screen.cursorVisible());  // left visible although it was off
}

TEST_F(Okno, AnswersByLetter) {
  struct Case {
    int key;
    bool yes;
  } cases[] = {{'t', true}, {'T', true}, {'n', false}, {'N', false}};
  for (const Case& c : cases) {
    term->keys({K_ESC, c.key});
    EXPECT_EQ(OKNO(rt, "Podmienic ?", " "), c.yes) << char(c.key);
    expectRestored();
    EXPECT_EQ(term->pending(), 0u);
  }
}

TEST_F(Okno, EnterTakesANonBlankDefault) {
  term->keys({K_ENTER});
  EXPECT_TRUE(OKNO(rt, "Kasowac ?", "T"));
  term->keys({K_ENTER});
  EXPECT_FALSE(OKNO(rt, "Kasowac ?", "N"));
  EXPECT_EQ(term->shots.back().rows[19].substr(53, 1), "N");
  EXPECT_EQ(term->shots.back().col, 53);
  // An empty default: Enter does nothing, the cursor stands left of column 53.
  term->keys({K_ENTER, 'n'});
  EXPECT_FALSE(OKNO(rt, "Kasowac ?", ""));
  EXPECT_EQ(term->shots.back().col, 52);
  expectRestored();
}

TEST_F(Okno, BriefMessageGoesAfterOneSecond) {
  EXPECT_TRUE(_OKNO_(rt, "PROSZE CZEKAC ..."));
  EXPECT_EQ(term->clock(), 1000);
  ASSERT_EQ(term->shots.size(), 1u);
  EXPECT_EQ(term->shots[0].rows, windowRows("PROSZE CZEKAC ...", 43, false));
  expectRestored();
  EXPECT_FALSE(rt.screen.cursorVisible());
}

TEST_F(Okno, BriefMessageEndsAtAKeyAndUsesItUp) {
  term->pushKeyAfter('x', 300);
  EXPECT_TRUE(_OKNO_(rt, "Brak pliku zdublowa.prn"));
  EXPECT_EQ(term->clock(), 300);
  EXPECT_EQ(NEXTKEY(rt), 0);
  EXPECT_EQ(term->pending(), 0u);
  expectRestored();
}

TEST_F(Okno, StandingMessageStaysAndReturnsAtOnce) {
  term->pushKey('k');
  EXPECT_TRUE(_OKNO_(rt, "PROSZE CZEKAC ...", Value("")));
  EXPECT_EQ(term->clock(), 0);
  EXPECT_EQ(term->pending(), 1u);  // the key is the caller's
  ScreenShot now = shoot(rt.screen);
  EXPECT_EQ(now.rows, windowRows("PROSZE CZEKAC ...", 43, false));
  EXPECT_EQ(now.row, 5);
  EXPECT_EQ(now.col, 7);
  EXPECT_EQ(SETCOLOR(rt), "GR+/B,W/R,N/N,N/N,N/W");
}

TEST_F(Okno, CentringOfShortAndLongTexts) {
  struct Case {
    size_t length;
    int col;
  } cases[] = {{11, 46}, {1, 51}, {40, 31}, {41, 31}, {42, 31}, {43, 30}, {44, 30}, {45, 29}, {46, 29}};
  for (const Case& c : cases) {
    std::string text(c.length, 'Q');
    _OKNO_(rt, text, Value(1));
    std::string row = rt.screen.rowText(17);
    EXPECT_EQ(int(row.find('Q')), c.col) << c.length;
    EXPECT_EQ(row.rfind('Q') - row.find('Q') + 1, c.length) << "not cut";
  }
  // 41 characters end at column 71, just inside the frame.
  _OKNO_(rt, std::string(41, 'Z'), Value(1));
  EXPECT_EQ(rt.screen.rowText(17).substr(30, 43), "\xBA" + std::string(41, 'Z') + "\xBA");
}

// The break key while "Podmienic ?" waits: the trace names the window that
// runs, with its line, and then its caller.
TEST_F(Okno, BreakWhileAskingNamesTheWindowThenItsCaller) {
  Proc main(rt, "MAIN");
  main.at(88);
  term->sendBreak();
  EXPECT_THROW(OKNO(rt, "Podmienic ?", " "), ProgramEnd);
  std::vector<TraceLine> trace = cancelTrace(rt.screen);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].name, "OKNO");
  EXPECT_GT(trace[0].line, 0);
  EXPECT_EQ(trace[1], (TraceLine{"MAIN", 88}));
}

// A procedure that marks no statement shows the line where it began.
TEST_F(Okno, ProcedureWithoutMarksShowsWhereItBegan) {
  const int opened = __LINE__ + 1;
  Proc quiet(rt, "QUIET");
  term->sendBreak();
  EXPECT_THROW(rt.checkBreak(), ProgramEnd);
  EXPECT_EQ(cancelTrace(rt.screen), (std::vector<TraceLine>{{"QUIET", opened}}));
}

}  // namespace
