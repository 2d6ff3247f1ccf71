// The prompt row: what a viewer command shows while it asks, and the screen
// and colours it leaves behind.
#include "viewer/prompt_row.h"

#include "console/console.h"
#include "console/gets.h"
#include "runtime/hotkeys.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

using PromptRowTest = ViewerFixture;

// The script pushes this same code and SETKEY binds it, so the picture is taken inside the read,
// before the row is put back.
constexpr int kF2 = -1;

TEST_F(PromptRowTest, AsksOnRowTwentyFourAndPutsTheRowsBack) {
  SAY(rt, 23, 0, std::string(80, '#'), "N/W");
  SAY(rt, 24, 0, statusLine("zdublowa.prn"), "W");
  const std::string row23 = rt.screen.rowText(23), row24 = rt.screen.rowText(24);
  rt.memvars.declarePublic("M_OD", Value(std::string(20, ' ')));
  rt.memvars.declarePublic("M_DO", Value(std::string(20, ' ')));
  // F2 during the read takes a picture of the prompt row.
  std::string asked;
  uint8_t promptAttr = 0;
  SETKEY(rt, kF2, [&](Runtime& r) {
    asked = r.screen.rowText(24);
    promptAttr = r.screen.at(24, 0).attr;
  });
  // The letters are typed in lower case and the "@!" picture stores them as capitals. The first
  // Enter leaves M_OD, the second ends the read and becomes the return value.
  for (int k : std::initializer_list<int>{'z', 'a', 'b', kF2, K_ENTER, 'x', K_ENTER}) term().pushKey(k);
  const int last = PROMPT_ROW(rt, {{0, "Druk od wiersza :", "M_OD", "@!"},
                                   {42, "     do wiersza :", "M_DO", "@!"}});
  EXPECT_EQ(last, K_ENTER);
  // The first label fills columns 0 to 16 and its field starts at column 18, after one blank. The
  // second label takes 42 to 58, so its 20-character field ends exactly at column 79.
  std::string want = pad("Druk od wiersza : ZAB");
  want.replace(42, 17, "     do wiersza :");  // second field from column 60
  EXPECT_EQ(asked, want);
  EXPECT_EQ(promptAttr, colorAttr("W/N"));
  EXPECT_EQ(rt.var("M_OD").str(), "ZAB" + std::string(17, ' '));
  EXPECT_EQ(rt.var("M_DO").str(), "X" + std::string(19, ' '));
  EXPECT_EQ(rt.screen.rowText(23), row23);
  EXPECT_EQ(rt.screen.rowText(24), row24);
  EXPECT_FALSE(rt.screen.cursorVisible());
  EXPECT_EQ(standardAttr(rt), colorAttr("N/W"));
}

TEST_F(PromptRowTest, EscTellsTheCommandToStop) {
  // The 7 reaches only the edit buffer, so the variable must still hold 0 after Esc.
  rt.memvars.declarePublic("M_N1", Value(0));
  for (int k : std::initializer_list<int>{'7', K_ESC}) term().pushKey(k);
  EXPECT_EQ(PROMPT_ROW(rt, {{0, "ILE zrobic pustych wierszy:", "M_N1", "99"}}), K_ESC);
  EXPECT_EQ(rt.var("M_N1").num(), 0) << "Esc keeps the old value";
}

}  // namespace
