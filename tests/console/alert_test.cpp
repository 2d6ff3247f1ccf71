/*
 * Drives the error alert through Runtime::raise on a scripted terminal: a report goes in, queued
 * keys choose a button, and the chosen action comes back or the program ends. Screen shots taken
 * along the way are compared by text, attribute and cursor. Keys must be queued before raise,
 * because it returns only once a button is chosen. The last test covers a report that is answered
 * without an alert.
 */
#include <gtest/gtest.h>

#include "console/alert.h"
#include "console/console.h"
#include "runtime/console_errors.h"
#include "runtime/runtime.h"
#include "tests/support/script_terminal.h"
#include "tests/support/testing.h"

namespace {

struct Alert : testing::Test {
  TempDir dir;
  // Not owned: the terminal is moved into rt, and this pointer is kept to feed keys and read shots
  // while rt lives.
  ScriptTerminal* term;
  Runtime rt{[this] {
    auto t = std::make_unique<ScriptTerminal>();
    term = t.get();
    return t;
  }()};
  Alert() {
    rt.errorHandler = std::make_unique<ConsoleErrorHandler>(rt);
    // Every row gets its own letter, so spill outside the box or a row restored in the wrong place
    // shows up.
    for (int r = 0; r < 25; ++r) rt.screen.put(r, 0, std::string(80, char('A' + r)), 0x1E);
    rt.screen.setPos(3, 4);
  }
  // Allows only Default, so the alert offers Quit and Default.
  static ErrorReport noTable() {
    ErrorReport r;
    r.subsystem = "DBCMD";
    r.gencode = EG_NOTABLE;
    r.subcode = 2001;
    r.operation = "DBGOTOP";
    r.canDefault = true;
    return r;
  }
};

// Both ends count: columns 15 to 64 give 50 characters.
std::string sub(const ScreenShot& s, int row, int from, int to) {
  return s.rows[size_t(row)].substr(size_t(from), size_t(to - from + 1));
}

TEST_F(Alert, WorkareaNotInUseWithQuitAndDefault) {
  std::vector<ScreenShot> before{shoot(rt.screen)};
  term->keys({K_ESC, K_RIGHT, K_ENTER});
  EXPECT_EQ(rt.raise(noTable()), ErrorAction::Default);

  // Centred on the 80 x 25 screen: rows 10-14, columns 15-64.
  const ScreenShot& shown = term->shots.at(0);
  // The message is 46 characters, 48 with a blank on each side and 50 with the borders, which
  // leaves (80 - 50) / 2 = 15 columns on the left. Five rows leave (25 - 5) / 2 = 10 above.
  EXPECT_EQ(sub(shown, 10, 15, 64), "\xDA" + std::string(48, '\xC4') + "\xBF");
  EXPECT_EQ(sub(shown, 11, 15, 64), "\xB3 Error DBCMD/2001  Workarea not in use: DBGOTOP \xB3");
  EXPECT_EQ(sub(shown, 12, 15, 64), "\xB3" + std::string(48, ' ') + "\xB3");
  EXPECT_EQ(sub(shown, 13, 15, 64), "\xB3" + std::string(15, ' ') + " Quit    Default " +
                                        std::string(16, ' ') + "\xB3");
  EXPECT_EQ(sub(shown, 14, 15, 64), "\xC0" + std::string(48, '\xC4') + "\xD9");
  EXPECT_EQ(sub(shown, 9, 15, 64), std::string(50, 'J'));  // nothing outside the box
  EXPECT_EQ(shown.attr(10, 15), 0x4F);
  EXPECT_EQ(shown.attr(11, 20), 0x4F);
  // Columns 31 and 39 are the leading blanks of the two buttons, so their attributes tell which
  // one is selected.
  EXPECT_EQ(shown.attr(13, 31), 0x1F);  // Quit selected first, in W+/B
  EXPECT_EQ(shown.attr(13, 39), 0x4F);
  EXPECT_FALSE(shown.cursor);

  // Esc changed nothing; Right selected Default.
  EXPECT_EQ(term->shots.at(1).rows, shown.rows);
  EXPECT_EQ(term->shots.at(2).attr(13, 31), 0x4F);
  EXPECT_EQ(term->shots.at(2).attr(13, 39), 0x1F);

  // Default: the screen under the alert and the cursor are back.
  ScreenShot after = shoot(rt.screen);
  EXPECT_EQ(after.rows, before[0].rows);
  EXPECT_EQ(after.cells, before[0].cells);
  EXPECT_EQ(after.row, 3);
  EXPECT_EQ(after.col, 4);
  EXPECT_TRUE(after.cursor);
}

TEST_F(Alert, QuitEndsWithExitCodeOneAndErrorLog) {
  // Esc does not dismiss the alert; the letter then picks Quit without Enter.
  term->keys({K_ESC, 'q'});
  try {
    rt.raise(noTable());
    FAIL() << "Quit returned";
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_TRUE(dir.exists("error.log"));
  EXPECT_NE(dir.read("error.log").find("Error DBCMD/2001  Workarea not in use: DBGOTOP"), std::string::npos);
  std::string screen;
  for (int r = 0; r < 25; ++r) screen += rt.screen.rowText(r);
  EXPECT_NE(screen.find("Error DBCMD/2001  Workarea not in use: DBGOTOP"), std::string::npos);
}

TEST_F(Alert, ButtonsFollowWhatTheReportAllows) {
  ErrorReport r = noTable();
  r.canRetry = true;
  r.oscode = 32;
  r.gencode = EG_OPEN;
  r.subsystem = "DBFNTX";
  r.subcode = 1001;
  r.filename = "as.dbf";
  // Retry is allowed and Default is not, so the buttons become Quit and Retry.
  r.canDefault = false;
  term->keys({K_TAB, K_ENTER});
  EXPECT_EQ(rt.raise(r), ErrorAction::Retry);
  const ScreenShot& shown = term->shots.at(0);
  std::string all;
  // The line break keeps a search from matching across two rows.
  for (const auto& row : shown.rows) all += row + "\n";
  EXPECT_NE(all.find("Error DBFNTX/1001  Open error: as.dbf"), std::string::npos);
  EXPECT_NE(all.find("(DOS Error 32)"), std::string::npos);
  EXPECT_NE(all.find(" Quit    Retry "), std::string::npos);
  EXPECT_EQ(all.find("Default"), std::string::npos);

  // Tab past the last button comes round to the first; letters choose.
  term->keys({'d', 'R'});
  EXPECT_EQ(rt.raise(r), ErrorAction::Retry);  // no Default button: "d" does nothing
}

TEST_F(Alert, QuietReportsShowNothing) {
  ErrorReport r = noTable();
  r.gencode = EG_OPEN;
  r.oscode = 32;
  // An open error with code 32 that allows Default is answered at once: netErr is set for the
  // caller to check, and no key is needed.
  EXPECT_EQ(rt.raise(r), ErrorAction::Default);
  EXPECT_TRUE(rt.netErr);
  EXPECT_TRUE(term->shots.empty());
}

}  // namespace
