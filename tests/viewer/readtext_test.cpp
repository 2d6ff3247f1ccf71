// The text viewer seen as the user sees it: whole screens of 25 rows after
// each key, the status line's colours, and the files that must not make it
// stall.
#include "viewer/readtext.h"

#include "console/console.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/viewer_keys.h"

namespace {

using ReadTextTest = ViewerFixture;

// High digit 7 is the white background, low digit 0 the black text.
constexpr uint8_t kWindowAttr = 0x70;  // N/W

TEST_F(ReadTextTest, EmptyFileShowsAnEmptyWhiteWindowAndNoKeyMovesIt) {
  dir.write("empty.prn", "");
  // No Esc is scripted here: READTEXT returns once the typed keys are used up. The first picture
  // leaves the mark, so the second one tells whether any of the six keys between them caused a
  // redraw.
  type({kShot, K_DOWN, K_PGDN, K_CTRL_PGDN, K_UP, K_PGUP, K_CTRL_PGUP, kShot});
  EXPECT_EQ(READTEXT(rt, "empty.prn"), 0);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].rows, window({}, statusLine("empty.prn")));
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 79; ++c) ASSERT_EQ(shots[0].attrs[r][c], kWindowAttr) << r << "," << c;
  EXPECT_FALSE(shots[1].redrawn);
}

TEST_F(ReadTextTest, TenLinesFillTheTopRowsAndCannotScroll) {
  dir.write("ten.prn", crlfFile(numbered(1, 10)));
  type({kShot, K_DOWN, K_PGDN, K_CTRL_PGDN, kShot});
  READTEXT(rt, "ten.prn");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].rows, window(numbered(1, 10), statusLine("ten.prn")));
  EXPECT_FALSE(shots[1].redrawn) << "Down, PgDn and Ctrl+PgDn must change nothing";
}

TEST_F(ReadTextTest, ThirtyLinesScrollByWindowsAndLines) {
  dir.write("thirty.prn", crlfFile(numbered(1, 30)));
  type({K_PGDN, kShot, K_PGDN, kShot, K_PGUP, kShot, K_CTRL_PGDN, kShot, K_DOWN, kShot,
        K_CTRL_PGUP, kShot, K_DOWN, kShot, K_UP, kShot, K_UP, kShot});
  READTEXT(rt, "thirty.prn");
  const std::string st = statusLine("thirty.prn");
  ASSERT_EQ(shots.size(), 9u);
  EXPECT_EQ(shots[0].rows, window(numbered(25, 30), st));  // PgDn
  EXPECT_FALSE(shots[1].redrawn);                           // PgDn at the end
  EXPECT_EQ(shots[2].rows, window(numbered(1, 24), st));    // PgUp
  EXPECT_EQ(shots[3].rows, window(numbered(7, 30), st));    // Ctrl+PgDn
  EXPECT_FALSE(shots[4].redrawn);                           // Down at the end
  EXPECT_EQ(shots[5].rows, window(numbered(1, 24), st));    // Ctrl+PgUp
  EXPECT_EQ(shots[6].rows, window(numbered(2, 25), st));    // Down
  EXPECT_EQ(shots[7].rows, window(numbered(1, 24), st));    // Up
  EXPECT_FALSE(shots[8].redrawn);                           // Up at the top
}

TEST_F(ReadTextTest, UpOverALineWithTrailingBlanksStartsWithItsFirstCharacter) {
  std::vector<std::string> lines = {"First line   ", "  second  ", "third"};
  // More than 24 lines are needed, or Down would not scroll and Up would have nothing to undo.
  for (int i = 4; i <= 30; ++i) lines.push_back("row " + std::to_string(i) + "    ");
  dir.write("blanks.prn", crlfFile(lines));
  // Up has to find the start of the first line by searching backwards. The blanks ahead of its CR
  // LF belong to the line and must not shift the start that is found.
  type({K_DOWN, kShot, K_UP, kShot});
  READTEXT(rt, "blanks.prn");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].rows[0], pad("  second  "));
  EXPECT_EQ(shots[1].rows, window(std::vector<std::string>(lines.begin(), lines.begin() + 24),
                                  statusLine("blanks.prn")));
}

TEST_F(ReadTextTest, EndOnAHundredCharacterLineShowsColumnsFortyOneOn) {
  std::string line;
  // Each group of ten starts from a different character, '0', 'A' or 'R', and the pattern repeats
  // only after 30. A window that is off by 10 or 20 columns therefore fails the comparison.
  for (int i = 0; i < 100; ++i) line += char('0' + i % 10 + (i / 10) % 3 * 17);
  dir.write("wide.prn", crlfFile({line, "short"}));
  type({K_END, kShot, K_ENTER, kShot});
  READTEXT(rt, "wide.prn");
  ASSERT_EQ(shots.size(), 2u);
  // End goes from column 1 to 41, which is offset 40 in the string. That leaves 60 characters and
  // 20 blank columns, and "short" has nothing that far right, so its row is blank.
  EXPECT_EQ(shots[0].rows, window({line.substr(40), ""}, statusLine("wide.prn")));
  EXPECT_EQ(shots[0].rows[0].substr(60), std::string(20, ' '));
  EXPECT_EQ(shots[1].rows, window({line.substr(0, 80), "short"}, statusLine("wide.prn")));
}

TEST_F(ReadTextTest, ColumnKeysStepAsTheTableSays) {
  // No file of this name is written: applyKey is called directly, and only the column it computes
  // is looked at.
  TextViewer v(rt, "none");
  // The column carries over from one call to the next, so the order of the expectations matters. A
  // new chain starts only where wyrown is assigned.
  auto press = [&](int key, int times) {
    for (int i = 0; i < times; ++i) v.applyKey(key);
    return v.wyrown;
  };
  // Right adds 8: 1 + 88 * 8 = 705. One more step still gives 713, the next gives 712, and from
  // there the column stays put.
  EXPECT_EQ(press(K_RIGHT, 88), 705);
  EXPECT_EQ(press(K_RIGHT, 1), 713);
  EXPECT_EQ(press(K_RIGHT, 1), 712);
  EXPECT_EQ(press(K_RIGHT, 5), 712);
  v.wyrown = 713;
  // Left takes 8 off and stops at 1, however often it is pressed.
  EXPECT_EQ(press(K_LEFT, 1), 705);
  EXPECT_EQ(press(K_LEFT, 200), 1);
  v.wyrown = 361;
  // End adds 40 from 361, but from 401 it goes straight to 712. Home takes 40 off, 712 to 672, and
  // 41 brings it back to 1.
  EXPECT_EQ(press(K_END, 1), 401);
  EXPECT_EQ(press(K_END, 1), 712);
  EXPECT_EQ(press(K_HOME, 1), 672);
  v.wyrown = 41;
  EXPECT_EQ(press(K_HOME, 1), 1);
  EXPECT_EQ(press(K_RIGHT, 3), 25);
  EXPECT_EQ(press(K_ENTER, 1), 1);
}

TEST_F(ReadTextTest, StatusLineColours) {
  dir.write("zdublowa.prn", "x\r\n");
  type({kShot});
  READTEXT(rt, "zdublowa.prn");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].rows[24], statusLine("zdublowa.prn"));
  const uint8_t name = colorAttr("RG/N"), text = colorAttr("W/N"), bright = colorAttr("W+/N");
  EXPECT_EQ(name, 0x06);
  EXPECT_EQ(bright, 0x0F);
  std::vector<uint8_t> want(80, text);
  // The name is 12 characters long, so its colour covers columns 0 to 11 and not the blanks that
  // pad it to 23. "Keys: " then takes 23 to 28, which puts the arrows at 29.
  for (int c = 0; c < 12; ++c) want[size_t(c)] = name;
  for (int c = 29; c < 43; ++c) want[size_t(c)] = bright;  // arrows, "PgUp PgDn"
  for (int c : {48, 49, 69, 70, 71}) want[size_t(c)] = bright;  // "F5", "Esc"
  EXPECT_EQ(shots[0].attrs[24], want);
}

TEST_F(ReadTextTest, FormFeedLineShowsTheGlyphByte) {
  dir.write("ff.prn", "Header\r\nbody\r\n\x0c\r\n");
  type({kShot});
  READTEXT(rt, "ff.prn");
  ASSERT_EQ(shots.size(), 1u);
  // The form feed must arrive in the cell as an ordinary character, in the window's own colour,
  // without clearing or moving anything.
  EXPECT_EQ(shots[0].rows, window({"Header", "body", "\x0c"}, statusLine("ff.prn")));
  EXPECT_EQ(shots[0].attrs[2][0], kWindowAttr);
}

TEST_F(ReadTextTest, FileWithoutFinalCrLfShowsItsLastLineAndEnds) {
  std::vector<std::string> lines = numbered(1, 40);
  std::string bytes = crlfFile(lines);
  bytes.resize(bytes.size() - 2);
  dir.write("open.prn", bytes);
  type({K_CTRL_PGDN, kShot, K_PGDN, K_DOWN, kShot, K_UP, kShot, K_PGUP, K_PGUP, kShot});
  READTEXT(rt, "open.prn");
  const std::string st = statusLine("open.prn");
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].rows, window(numbered(17, 40), st));
  EXPECT_FALSE(shots[1].redrawn);
  EXPECT_EQ(shots[2].rows, window(numbered(16, 39), st));
  EXPECT_EQ(shots[3].rows, window(numbered(1, 24), st));
}

TEST_F(ReadTextTest, OverlongLinesNeverStallAnyMovement) {
  // 5000 bytes without CR LF in the middle of the file and 3000 at its end.
  const std::string big(5000, 'b'), tail(3000, 't');
  dir.write("long.prn", crlfFile(numbered(1, 30)) + big + "\r\n" + crlfFile(numbered(31, 60)) + tail);
  // Forward reading cuts the 5000 bytes into eight pieces, seven of 712 and one of 16, so the
  // paging keys have to pass through rows that do not end in CR LF.
  type({K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_CTRL_PGDN, kShot, K_PGUP, K_PGUP, K_PGUP,
        K_UP, K_UP, K_UP, K_UP, K_CTRL_PGUP, kShot});
  READTEXT(rt, "long.prn");
  ASSERT_EQ(shots.size(), 2u);
  // The last 24 lines from the end; the unterminated tail is the last of them
  // and comes in 712-byte pieces.
  std::vector<std::string> want = numbered(38, 60);
  want.push_back(std::string(712, 't'));
  for (auto& w : want) w = w.substr(0, 80);
  EXPECT_EQ(shots[0].rows, window(want, statusLine("long.prn")));
  EXPECT_EQ(shots[1].rows, window(numbered(1, 24), statusLine("long.prn")));
}

TEST_F(ReadTextTest, RestoresTheScreenAndClosesTheFile) {
  dir.write("a.prn", crlfFile(numbered(1, 5)));
  // Text in a colour of its own, away from the corner, shows that both characters and attributes
  // come back.
  SAY(rt, 3, 3, "before", "GR+/B");
  std::vector<std::string> before;
  for (int r = 0; r < 25; ++r) before.push_back(rt.screen.rowText(r));
  const uint8_t attr = rt.screen.at(3, 3).attr;
  type({kShot});
  EXPECT_EQ(READTEXT(rt, "a.prn"), 0);
  ASSERT_EQ(shots.size(), 1u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rt.screen.rowText(r), before[size_t(r)]);
  EXPECT_EQ(rt.screen.at(3, 3).attr, attr);
  EXPECT_EQ(SETCOLOR(rt), "W/N,N/W,N/N,N/N,N/W");
  // Closed: an exclusive open succeeds.
  int h = rt.files.open("a.prn", FO_READ | FO_EXCLUSIVE).handle;
  EXPECT_GE(h, 0);
  rt.files.close(h);
}

TEST_F(ReadTextTest, MissingFileTouchesNothing) {
  SAY(rt, 0, 0, "untouched");
  type({kShot});
  EXPECT_EQ(READTEXT(rt, "nosuch.prn"), 0);
  EXPECT_TRUE(shots.empty());
  EXPECT_EQ(rt.screen.rowText(0), pad("untouched"));
  EXPECT_EQ(term().pending(), 1u) << "no key was read";
}

TEST_F(ReadTextTest, CommandKeysCallTheirProceduresByName) {
  dir.write("cmd.prn", crlfFile(numbered(1, 30)));
  std::vector<std::string> calls;
  // A print command: sees the file and the copy target, asks for the top.
  rt.procs.add("VIEW_F5", [&](Runtime& r, ProcArgs& a) -> Value {
    calls.push_back("F5 " + a.at(0).str() + " [" + r.var("PLIK_WYN").str() + "] " +
                    r.var("PLIK_TEKSTOWY").str());
    // The assignment has to outlive this procedure: VIEW_ALT_W reads the variable on a later key
    // and must find KOPIA there.
    r.memvars.assign("PLIK_WYN", Value("KOPIA"));
    return Value(true);
  });
  rt.procs.add("VIEW_ALT_W", [&](Runtime& r, ProcArgs&) -> Value {
    calls.push_back("W " + r.var("PLIK_WYN").str());
    return Value();
  });
  // Alt+P closes the viewer by putting Esc into the keyboard buffer.
  rt.procs.add("VIEW_ALT_P", [&](Runtime& r, ProcArgs&) -> Value {
    calls.push_back("P");
    // The buffer is emptied first so that Esc is the next key the viewer reads. The last scripted
    // picture key is not due until later, so it survives and is the one still pending at the end.
    CLEAR_TYPEAHEAD(r);
    KEYBOARD_PUSH(r, K_ESC);
    return Value();
  });
  // Alt+E is not registered: nothing happens.
  type({K_PGDN, kShot, K_F5, kShot, K_ALT_W, K_ALT_E, kShot, K_ALT_P, kShot});
  READTEXT(rt, "cmd.prn");
  EXPECT_EQ(calls, (std::vector<std::string>{"F5 cmd.prn [" + std::string(25, ' ') + "] cmd.prn",
                                             "W KOPIA", "P"}));
  ASSERT_EQ(shots.size(), 3u) << "the viewer closed on Alt+P";
  EXPECT_EQ(shots[1].rows, window(numbered(1, 24), statusLine("cmd.prn")));
  EXPECT_FALSE(shots[2].redrawn);
  EXPECT_EQ(term().pending(), 1u);
}

// A user break while the viewer runs: every procedure on the trace shows
// the line it stands at, the key loop as well as the viewer around it.
TEST_F(ReadTextTest, BreakShowsTheLineOfEveryProcedure) {
  dir.write("brk.prn", crlfFile(numbered(1, 3)));
  rt.procs.add("VIEW_F5", [&](Runtime& r, ProcArgs&) -> Value {
    // The break is raised at once by checkBreak, while PROCESS_KEY and READTEXT are both still
    // running, so both belong on the trace, innermost first.
    term().sendBreak();
    r.checkBreak();
    return Value();
  });
  type({K_F5});
  EXPECT_THROW(READTEXT(rt, "brk.prn"), ProgramEnd);
  std::vector<TraceLine> trace = cancelTrace(rt.screen);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].name, "PROCESS_KEY");
  EXPECT_EQ(trace[1].name, "READTEXT");
  for (const TraceLine& t : trace) EXPECT_GT(t.line, 0) << t.name;
}

}  // namespace
