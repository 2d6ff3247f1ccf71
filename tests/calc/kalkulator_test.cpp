// The calculator driven by keys on the headless terminal. Each key read is
// preceded by a picture of the screen, so a test sees what the user saw when
// the key was pressed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "calc/kalkulator.h"
#include "console/color.h"
#include "console/console.h"
#include "console/gets.h"
#include "console/headless_terminal.h"
#include "console/keyboard.h"
#include "core/text.h"
#include "runtime/hotkeys.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"
#include "viewer/export_commands.h"
#include "viewer/print_commands.h"
#include "viewer/readtext.h"

namespace {

struct Shot {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  bool cursor = true;
  std::string at(int row, int col, int n) const { return rows[size_t(row)].substr(size_t(col), size_t(n)); }
};

Shot take(const Screen& s) {
  Shot sh;
  for (int r = 0; r < s.rows(); ++r) {
    sh.rows.push_back(s.rowText(r));
    std::vector<uint8_t> a;
    for (int c = 0; c < s.cols(); ++c) a.push_back(s.at(r, c).attr);
    sh.attrs.push_back(a);
  }
  sh.cursor = s.cursorVisible();
  return sh;
}

class ShotTerminal : public HeadlessTerminal {
 public:
  int readKey(int timeoutMs) override {
    if (screen && timeoutMs < 0) shots.push_back(take(*screen));
    return HeadlessTerminal::readKey(timeoutMs);
  }
  const Screen* screen = nullptr;
  std::vector<Shot> shots;
};

constexpr int L = 30;
const std::string kRule(19, '-');
const std::string kLegend = "+ - * /  KALKULATOR";

std::string right19(const std::string& s) { return PADL(s, 19); }

class CalcTest : public ::testing::Test {
 protected:
  CalcTest() {
    term->screen = &rt.screen;
    errors = &recordErrors(rt);
    rt.memvars.declarePublic("LX_KALK", Value(L));
    // A screen whose every cell differs from its neighbours, in many
    // colours, so a cell put back wrong shows.
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c)
        rt.screen.at(r, c) = os::Cell{uint8_t('A' + (r * 7 + c) % 26), uint8_t((r * 31 + c * 7) % 256)};
    before = take(rt.screen);
  }

  void keys(std::initializer_list<int> ks) {
    for (int k : ks) term->pushKey(k);
  }
  void type(const std::string& s) {
    for (unsigned char c : s) term->pushKey(c);
  }
  // Types the keys, then Esc, and runs the calculator; answers the picture
  // taken when Esc was read.
  Shot run(const std::string& s) {
    type(s);
    keys({K_ESC});
    EXPECT_TRUE(KALKULATOR(rt));
    return term->shots.back();
  }
  // The screen's row with `text` right-aligned in the calculator's 19 columns
  // at column `lx` (and, on rows 22-24, the block's blank edges).
  std::string row(int r, const std::string& text, int lx = L) const {
    std::string s = before.rows[size_t(r)];
    s.replace(size_t(lx), 19, right19(text));
    if (r >= 22) {
      s[size_t(lx - 1)] = ' ';
      s[size_t(lx + 19)] = ' ';
    }
    return s;
  }
  static std::string display(const Shot& s, int lx = L) { return s.at(23, lx, 19); }
  // The tape from row `top` down to row 22, each line trimmed.
  static std::vector<std::string> tape(const Shot& s, int top, int lx = L) {
    std::vector<std::string> t;
    for (int r = top; r <= 22; ++r) t.push_back(ALLTRIM(s.at(r, lx, 19)));
    return t;
  }

  TempDir dir;
  std::unique_ptr<ShotTerminal> owned = std::make_unique<ShotTerminal>();
  ShotTerminal* term = owned.get();
  Runtime rt{std::move(owned)};
  RecordingErrors* errors = nullptr;
  Shot before;
};

TEST_F(CalcTest, AddingShowsTheWholeLayoutInItsColours) {
  Shot s = run("2+3=");
  EXPECT_EQ(s.rows[18], before.rows[18]);
  EXPECT_EQ(s.rows[19], row(19, "2"));
  EXPECT_EQ(s.rows[20], row(20, "+"));
  EXPECT_EQ(s.rows[21], row(21, "3"));
  EXPECT_EQ(s.rows[22], row(22, kRule));
  EXPECT_EQ(s.rows[23], row(23, "5"));
  EXPECT_EQ(s.rows[24], row(24, kLegend));
  for (int r = 0; r < 19; ++r) EXPECT_EQ(s.attrs[size_t(r)], before.attrs[size_t(r)]) << r;
  const uint8_t block = colorAttr("B/B"), legend = colorAttr("N/B"), disp = colorAttr("W+/RB"),
                paper = colorAttr("N/W");
  for (int r = 19; r <= 24; ++r) {
    for (int c = 0; c < 80; ++c) {
      uint8_t want = before.attrs[size_t(r)][size_t(c)];
      bool inside = c >= L && c <= L + 18;
      if (r >= 22 && (c == L - 1 || c == L + 19)) want = block;
      else if (inside) want = r == 24 ? legend : r == 23 ? disp : paper;
      EXPECT_EQ(s.attrs[size_t(r)][size_t(c)], want) << r << "," << c;
    }
  }
}

TEST_F(CalcTest, TapeAndDisplayOfKeySequences) {
  struct Case {
    const char* keys;
    const char* shown;
    std::vector<std::string> tape;  // from its top down to row 22
  };
  const std::vector<Case> cases = {
      {"2+3*4=", "20", {"2", "+", "3", kRule, "5", "*", "4", kRule}},
      {"2+3=*4=", "20", {"2", "+", "3", kRule, "5", "*", "4", kRule}},
      {"-5+3=", "-2", {"-5", "+", "3", kRule}},
      {"7/2=", "3.5", {"7", "/", "2", kRule}},
      {"1/3=", "0.333 333", {"1", "/", "3", kRule}},
      {"1,5+1=", "2.5", {"1.5", "+", "1", kRule}},
      {"-100-23=", "- 123", {"-100", "-", "23", kRule}},
      // An operator with no second operand only changes the pending one.
      {"6+*2=", "12", {"6", "*", "2", kRule}},
      // "=" with nothing to work on, and operators other than "-" ahead
      // of the first operand, do nothing.
      {"=*/4=", "4", {""}},
      {"-+4", "4", {""}},
      // After a result a key other than an operator idles the digit keys
      // until an operator or C.
      {"2+3=7", "5", {"2", "+", "3", kRule}},
      {"2+3=7*4=", "20", {"2", "+", "3", kRule, "5", "*", "4", kRule}},
      {"2+3=7C8", "8", {""}},
  };
  for (const auto& c : cases) {
    term->shots.clear();
    Shot s = run(c.keys);
    EXPECT_EQ(display(s), right19(c.shown)) << c.keys;
    int top = 23 - int(c.tape.size());
    EXPECT_EQ(tape(s, top), c.tape) << c.keys;
    if (top > 0) {
      EXPECT_EQ(s.rows[size_t(top - 1)], before.rows[size_t(top - 1)]) << c.keys;
    }
    EXPECT_EQ(take(rt.screen).rows, before.rows) << c.keys;
  }
}

TEST_F(CalcTest, TooLargeResultShowsStarsAndRingsTheBell) {
  Shot s = run("1000000*1000000=");
  EXPECT_EQ(display(s), "*** *** *** *** ***");
  EXPECT_EQ(rt.screen.bells(), 1);
  EXPECT_EQ(tape(s, 19), (std::vector<std::string>{"1000000", "*", "1000000", kRule}));
}

TEST_F(CalcTest, DigitEntry) {
  const std::pair<const char*, const char*> cases[] = {
      {"1234567890123456", "123 456 789 012 345"},  // the 16th digit is refused
      {"123456789012345.", "123 456 789 012 345"},  // and so is a point behind 15
      {"5+1234567890123456", "123 456 789 012 345"},
      {"999999999999999", "999 999 999 999 999"},
      {"0", "0"},
      {"007", "7"},
      {".", "0."},
      {"..5", "0.5"},
      {"1.2.3", "1.23"},
      {"12\b", "1"},
      {"12\b\b", "0"},
      {"12\b\b\b", "0"},
      {"0.5\b\b", "0"},
      {"0.1234", "0.123 4"},
      {"0.1234567890123", "0.123 456 789 012 3"},
      {"0.12345678901234", "0.123 456 789 012 3"},
  };
  for (const auto& [ks, shown] : cases) {
    Shot s = run(ks);
    EXPECT_EQ(display(s), right19(shown)) << ks;
  }
}

TEST_F(CalcTest, MemoryKeepsTheResultForOneOpening) {
  // M after a result stores it; C clears; N recalls it as typed keys (after
  // an Enter, which finds nothing to do).
  Shot s = run("2+3=MCN");
  EXPECT_EQ(display(s), right19("5"));
  EXPECT_EQ(tape(s, 22), std::vector<std::string>{""});
  // The recalled number is the first operand of the next sum.
  s = run("2+3=MCN+1=");
  EXPECT_EQ(display(s), right19("6"));
  EXPECT_EQ(tape(s, 19), (std::vector<std::string>{"5", "+", "1", kRule}));
  // M while a second operand is typed stores that one; N empties the
  // register, so a second N does nothing.
  s = run("4+7MCNN");
  EXPECT_EQ(display(s), right19("7"));
  // An overflowed result is not stored: the register keeps what it had.
  s = run("9MC1000000*1000000=MCN");
  EXPECT_EQ(display(s), right19("9"));
  EXPECT_EQ(tape(s, 22), std::vector<std::string>{""});
  // A new opening starts with an empty register.
  s = run("N");
  EXPECT_EQ(display(s), right19("0"));
}

TEST_F(CalcTest, KeysAreTakenByTheirLowEightBits) {
  // Alt+B (304) is "0"; Alt+K (293) is "%", which does nothing.
  type("1");
  keys({K_ALT_B, K_ALT_K, K_ALT_B, K_F5});
  Shot s = run("");
  EXPECT_EQ(display(s), right19("100"));
  EXPECT_EQ(s.rows[22], row(22, ""));
}

TEST_F(CalcTest, RestoresScreenColoursAndCursorExactly) {
  SETCOLOR(rt, "GR+/B,W/R");
  rt.screen.setPos(7, 11);
  SETCURSOR(rt, 0);
  std::string colours = SETCOLOR(rt);
  type("12+");
  keys({K_LEFT, K_LEFT});
  type("1000000*1000000=3+4*5=");
  keys({K_RIGHT});
  type("c9-");
  run("");
  Shot after = take(rt.screen);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.attrs, before.attrs);
  EXPECT_EQ(SETCOLOR(rt), colours);
  EXPECT_EQ(ROW(rt), 7);
  EXPECT_EQ(COL(rt), 11);
  EXPECT_TRUE(rt.screen.cursorVisible());
  // While it was open the cursor was off.
  ASSERT_FALSE(term->shots.empty());
  EXPECT_FALSE(term->shots.back().cursor);
}

TEST_F(CalcTest, MovesSidewaysOverTheOpeningScreen) {
  type("12+");
  keys({K_LEFT, K_LEFT, K_RIGHT});
  Shot s = run("");
  const int lx = L - 1;
  EXPECT_EQ(s.rows[20], before.rows[20]);
  EXPECT_EQ(s.rows[21], row(21, "12", lx));
  EXPECT_EQ(s.rows[22], row(22, "+", lx));
  EXPECT_EQ(s.rows[23], row(23, "0", lx));
  EXPECT_EQ(s.rows[24], row(24, kLegend, lx));
  // The columns left behind show the screen again, in its colours.
  for (int r = 21; r <= 24; ++r)
    EXPECT_EQ(s.attrs[size_t(r)][size_t(L + 19)], before.attrs[size_t(r)][size_t(L + 19)]) << r;
  // The column reached is kept for the next opening.
  EXPECT_EQ(rt.memvars.find("LX_KALK")->num(), lx);
  s = run("");
  EXPECT_EQ(s.rows[24], row(24, kLegend, lx));
}

TEST_F(CalcTest, DoesNotMovePastTheEdges) {
  const std::tuple<int, int, int> cases[] = {
      {1, K_LEFT, 1}, {60, K_RIGHT, 60}, {1, K_RIGHT, 2}, {60, K_LEFT, 59}};
  for (const auto& [from, key, to] : cases) {
    *rt.memvars.find("LX_KALK") = Value(from);
    type("7");
    keys({key});
    Shot s = run("");
    EXPECT_EQ(s.rows[23], row(23, "7", to)) << from << " " << key;
    EXPECT_EQ(s.rows[24], row(24, kLegend, to)) << from << " " << key;
    EXPECT_EQ(rt.memvars.find("LX_KALK")->num(), to);
  }
}

TEST_F(CalcTest, ColumnOutsideItsRangeIsHeldInside) {
  const std::pair<Value, int> cases[] = {{Value(75), 60}, {Value(0), 1}, {Value(-3), 1}, {Value("x"), 1}};
  for (const auto& [v, lx] : cases) {
    *rt.memvars.find("LX_KALK") = v;
    Shot s = run("7");
    EXPECT_EQ(s.rows[23], row(23, "7", lx)) << lx;
  }
}

TEST_F(CalcTest, MissingColumnIsReportedAsAMissingVariable) {
  Runtime other;  // a runtime where the variable was never made
  RecordingErrors& rec = recordErrors(other);
  rec.script.push_back(ErrorAction::Default);
  static_cast<HeadlessTerminal&>(other.terminal()).pushKey(K_ESC);
  EXPECT_TRUE(KALKULATOR(other));
  ASSERT_EQ(rec.reports.size(), 1u);
  EXPECT_EQ(rec.reports[0].subsystem, "BASE");
  EXPECT_EQ(rec.reports[0].subcode, 1003);
  EXPECT_EQ(rec.reports[0].operation, "LX_KALK");
}

TEST_F(CalcTest, TapeKeepsFeedingAtTheTopRow) {
  // 20 sums of 1: each carried result adds four tape rows.
  std::string ks = "1";
  for (int i = 0; i < 20; ++i) ks += "+1";
  Shot s = run(ks + "=");
  EXPECT_EQ(display(s), right19("21"));
  const uint8_t paper = colorAttr("N/W");
  for (int r = 0; r <= 22; ++r) EXPECT_EQ(s.attrs[size_t(r)][size_t(L)], paper) << r;
  EXPECT_EQ(ALLTRIM(s.at(22, L, 19)), kRule);
  EXPECT_EQ(ALLTRIM(s.at(21, L, 19)), "1");
  EXPECT_EQ(ALLTRIM(s.at(20, L, 19)), "+");
  EXPECT_EQ(ALLTRIM(s.at(19, L, 19)), "20");
  EXPECT_EQ(take(rt.screen).rows, before.rows);
}

// The calculator opened from a numeric entry field: the blank-line count of
// the viewer's Ctrl+F5 print, a two-digit field on the prompt row.
class CalcFieldTest : public CalcTest {
 protected:
  CalcFieldTest() {
    registerCalc(rt);
    rt.memvars.declarePublic("M_N1", Value(5));
    __GET(rt, 24, 28, "M_N1", "99");
  }
};

TEST_F(CalcFieldTest, AltKInANumericFieldStartsFromItAndWritesTheResultBack) {
  // Opened once from the viewer, the calculator leaves Alt+K as a hot key.
  ProcArgs args{Value("zdublowa.prn")};
  keys({K_ESC});
  EXPECT_FALSE(rt.procs.call(rt, "VIEW_ALT_K", args).log());
  EXPECT_TRUE(HASKEY(rt, K_ALT_K));

  keys({K_ALT_K});
  type("+3=");
  keys({K_ESC, K_ENTER});
  size_t first = term->shots.size();
  READMODAL(rt);
  // Shots: Alt+K, then inside the calculator "+", "3", "=", Esc (read after
  // the result), then Enter back in the field.
  ASSERT_EQ(term->shots.size(), first + 6);
  const Shot& opened = term->shots[first + 1];
  EXPECT_EQ(display(opened), right19("5"));
  const Shot& result = term->shots[first + 4];
  EXPECT_EQ(display(result), right19("8"));
  EXPECT_EQ(tape(result, 19), (std::vector<std::string>{"5", "+", "3", kRule}));
  const Shot& back = term->shots[first + 5];
  EXPECT_EQ(back.at(24, 28, 2), " 8");
  EXPECT_EQ(back.rows[23], before.rows[23]);
  EXPECT_EQ(rt.memvars.find("M_N1")->num(), 8);
  EXPECT_TRUE(HASKEY(rt, K_ALT_K));
}

TEST_F(CalcFieldTest, WhatIsWrittenBack) {
  struct Case {
    double start;
    const char* keys;
    const char* shownFirst;
    double after;
  };
  const Case cases[] = {
      {5, "", "5", 5},            // Esc at once: the value as it was
      {5, "+3", "5", 3},          // the second operand while it is typed
      {5, "C7", "5", 7},
      {2.5, "", "2.50", 2.5},     // a fraction opens with 2 decimals
      {-4, "*2=", "-4", -8},
      {50, "*1000000*100000=", "50", 50},  // an overflowed result is no number
  };
  KALK(rt);  // installs the hot key; the empty script answers Esc
  for (const auto& c : cases) {
    *rt.memvars.find("M_N1") = Value(c.start);
    __GET(rt, 24, 28, "M_N1", "@S10 9999999999.99");
    keys({K_ALT_K});
    type(c.keys);
    keys({K_ESC, K_ESC});
    size_t first = term->shots.size();
    READMODAL(rt);
    ASSERT_GT(term->shots.size(), first + 1);
    EXPECT_EQ(display(term->shots[first + 1]), right19(c.shownFirst)) << c.keys;
    EXPECT_DOUBLE_EQ(rt.memvars.find("M_N1")->num(), c.after) << c.keys;
  }
}

TEST_F(CalcFieldTest, NoLinkOutsideAReadOrToATextField) {
  READKILL(rt);
  rt.memvars.declarePublic("TEKST", Value("12"));
  __GET(rt, 24, 0, "TEKST", "XX");
  KALK(rt);
  keys({K_ALT_K});
  type("9");
  keys({K_ESC, K_ENTER});
  size_t first = term->shots.size();
  READMODAL(rt);
  ASSERT_GT(term->shots.size(), first + 1);
  EXPECT_EQ(display(term->shots[first + 1]), right19("0"));
  EXPECT_EQ(rt.memvars.find("TEKST")->str(), "12");
  EXPECT_EQ(rt.memvars.find("M_N1")->num(), 5);
}

TEST_F(CalcFieldTest, RegisteredProcedures) {
  ProcArgs none;
  keys({K_ESC});
  EXPECT_TRUE(rt.procs.call(rt, "KALKULATOR", none).log());
  EXPECT_FALSE(HASKEY(rt, K_ALT_K));
  keys({K_ESC});
  EXPECT_TRUE(rt.procs.call(rt, "KALK", none).isNil());
  EXPECT_TRUE(HASKEY(rt, K_ALT_K));
}

// In the viewer: Alt+K opens the calculator over the report, Esc gives the
// viewer back as it was.
TEST_F(CalcTest, OverTheViewer) {
  registerCalc(rt);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line " + std::to_string(i) + "\r\n";
  dir.write("rep.prn", text);
  // Keys typed with pauses, so none arrives while the viewer redraws.
  int64_t when = 0;
  for (int k : {int(K_ALT_K), int('4'), int('2'), int(K_ESC), int(K_ESC)}) {
    when += 10000;
    term->pushKeyAfter(k, when - term->clock());
  }
  READTEXT(rt, "rep.prn");
  // Pictures: Alt+K (viewer), "4", "2", Esc (calculator), Esc (viewer).
  ASSERT_GE(term->shots.size(), 5u);
  const Shot& viewer = term->shots[term->shots.size() - 5];
  const Shot& calc = term->shots[term->shots.size() - 2];
  const Shot& again = term->shots.back();
  EXPECT_EQ(viewer.rows[0].substr(0, 6), "Line 1");
  EXPECT_EQ(display(calc), right19("42"));
  EXPECT_EQ(calc.at(24, L, 19), kLegend);
  EXPECT_EQ(again.rows, viewer.rows);
  EXPECT_EQ(again.attrs, viewer.attrs);
}

// The viewer's Ctrl+F5 prompt for the number of blank lines: once the
// calculator has been used, Alt+K in that field opens it with the number
// typed, and its result comes back into the field.
TEST_F(CalcTest, AltKInTheBlankLineCountOfCtrlF5) {
  registerCalc(rt);
  registerPrintCommands(rt);
  KALK(rt);  // the empty script answers Esc
  keys({'5', K_ALT_K, '+', '3', '=', K_ESC, K_ESC});
  size_t first = term->shots.size();
  ProcArgs args{Value("rep.prn")};
  EXPECT_FALSE(rt.procs.call(rt, "VIEW_CTRL_F5", args).log());  // Esc: nothing printed
  ASSERT_EQ(term->shots.size(), first + 7);
  EXPECT_EQ(display(term->shots[first + 2]), right19("5"));
  EXPECT_EQ(display(term->shots[first + 5]), right19("8"));
  const Shot& field = term->shots[first + 6];
  EXPECT_EQ(field.rows[24].substr(0, 30), "ILE zrobic pustych wierszy:  8");
  EXPECT_EQ(field.rows[23], before.rows[23]);
}

// Alt+K while a name is typed at Alt+W: the calculator is not linked to a
// text field, and when it closes typing goes on where it stopped.
TEST_F(CalcTest, AltKInTheCopyNameKeepsTheFieldsCursor) {
  registerCalc(rt);
  registerExport(rt);
  dir.write("rep.prn", "Line 1\r\n");
  rt.memvars.declarePublic("PLIK", Value("rep.prn"));
  rt.memvars.declarePublic("PLIK_WYN", Value(""));
  KALK(rt);  // the empty script answers Esc
  type("abc");
  keys({K_ALT_K});
  type("2+3=");
  keys({K_ESC});
  type("d");
  keys({K_ENTER});
  ProcArgs args{Value("rep.prn")};
  rt.procs.call(rt, "VIEW_ALT_W", args);
  EXPECT_EQ(rt.memvars.find("PLIK_WYN")->str(), "ABCD");
  EXPECT_EQ(dir.read("ABCD"), "Line 1\n");
}

}  // namespace
