// Print dispatch: the preparation prompt, the readiness test, the margin
// prompt and where FILETOPRINTER sends a report.
#include "print/dispatch.h"

#include "console/console.h"
#include "core/settings.h"
#include "runtime/hotkeys.h"
#include "tests/print/print_fixture.h"

namespace {

// Adds one numbered report to the print fixture, along with short calls to print it, configure the
// printer and search the screen.
class DispatchTest : public PrintFixture {
 protected:
  // The report member is declared further down but already set here, since default member
  // initialisers run before the constructor body.
  DispatchTest() { dir.write("r.prn", report); }

  // Without arguments both limits are empty values, which prints the whole report.
  bool print(const Value& first = Value(), const Value& last = Value()) {
    return FILETOPRINTER(rt, services(), Value("r.prn"), first, last);
  }
  // Replaces the whole racho.ini and supplies the section heading itself; call it before print(),
  // which reads the file.
  void config(const std::string& systemSection) { dir.write("racho.ini", "[System]\r\n" + systemSection); }
  bool contains(int row, const std::string& text) { return rt.screen.rowText(row).find(text) != std::string::npos; }

  const std::string report = crlf({"", "1 one", "2 two", "3 three", "4 four", "5 five", "6 six", "7 seven"});
};

TEST_F(DispatchTest, WithoutConfigurationTheReportGoesRawToLpt1) {
  EXPECT_TRUE(print());
  // The test runtime keeps the plain printer-file opener: "LPT1" is a file.
  EXPECT_EQ(dir.read("LPT1.prn"), "\r\n" + report);
  EXPECT_TRUE(dir.exists("racho.ini")) << "reading the values creates it";
  EXPECT_FALSE(rt.out.printerOpen());
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  EXPECT_TRUE(devicesMade.empty());
}

// Leading blanks are skipped and the first seven characters compared, case included, so "DEFAULTX"
// also selects the default printer. Other names are kept with their blanks, and a blank name means
// LPT1. The type, in contrast, must be exactly "WIN32".
TEST_F(DispatchTest, PrinterNameAndTypeRules) {
  defaultPrinter = "kasa_hp";
  const PrinterServices ps = services();
  struct {
    Value configured;
    std::string name;
  } names[] = {
      {Value(), "LPT1"},           {Value(""), "LPT1"},           {Value("   "), "LPT1"},
      {Value("  DEFAULT  "), "kasa_hp"}, {Value("DEFAULTX"), "kasa_hp"}, {Value("default"), "default"},
      {Value("HP LaserJet"), "HP LaserJet"}, {Value(" DEFAUL T"), " DEFAUL T"},
  };
  for (const auto& n : names) EXPECT_EQ(printerNameFor(n.configured, ps), n.name) << n.configured.str();
  EXPECT_TRUE(isWin32Type(Value("WIN32")));
  EXPECT_FALSE(isWin32Type(Value("win32")));
  EXPECT_FALSE(isWin32Type(Value("WIN32 ")));
  EXPECT_FALSE(isWin32Type(Value(" WIN32")));
  EXPECT_FALSE(isWin32Type(Value()));
}

TEST_F(DispatchTest, Win32TypeGoesToTheGraphicPrinterOfTheDefaultName) {
  defaultPrinter = "kasa_hp";
  config("PrinterName= DEFAULT \r\nPrinterType=WIN32\r\n");
  EXPECT_TRUE(print());
  EXPECT_EQ(devicesMade, (std::vector<std::string>{"kasa_hp"}));
  // The empty first line of the report leaves no text on the device.
  EXPECT_EQ(printedTexts(*record).front(), "1 one");
  EXPECT_FALSE(dir.exists("LPT1.prn"));
}

TEST_F(DispatchTest, LowerCaseWin32SelectsTheRawPath) {
  config("PrinterName=drukarka\r\nPrinterType=win32\r\n");
  EXPECT_TRUE(print());
  EXPECT_TRUE(devicesMade.empty());
  EXPECT_EQ(dir.read("drukarka.prn"), "\r\n" + report);
}

TEST_F(DispatchTest, ASingleLineRangePrintsNothing) {
  // Equal limits print nothing and return false, while 5 to 6 prints both lines. The limits are
  // strings padded with blanks.
  EXPECT_FALSE(print(Value("     5"), Value("     5")));
  EXPECT_FALSE(dir.exists("LPT1.prn"));
  EXPECT_TRUE(print(Value("     5"), Value("     6")));
  // Line 1 is the report's empty first line.
  EXPECT_EQ(dir.read("LPT1.prn"), "\r\n4 four\r\n5 five\r\n");
}

TEST_F(DispatchTest, EscAtThePromptPrintsNothing) {
  // Sets only the last key and leaves the buffer empty: the decision depends on how the previous
  // prompt ended, not on a new key.
  rt.keys.setLastKey(K_ESC);
  EXPECT_FALSE(print());
  EXPECT_FALSE(dir.exists("LPT1.prn"));
}

TEST_F(DispatchTest, F5AsksForAMarginOnlyWithZefirOrPlonk) {
  rt.keys.setLastKey(K_F5);
  keys({'9'});
  EXPECT_TRUE(print());
  EXPECT_EQ(INKEY(rt), '9') << "no prompt read the keyboard";
  EXPECT_EQ(dir.read("LPT1.prn"), "\r\n" + report);

  // An empty file is enough, because only its presence counts.
  dir.write("PLONK.EXE", "");
  // Set again because INKEY above has read the '9', which is now the last key.
  rt.keys.setLastKey(K_F5);
  keys({'7', K_ENTER});
  EXPECT_TRUE(print());
  EXPECT_EQ(dir.read("LPT1.prn"), "\r\n       \r\n       1 one\r\n       2 two\r\n       3 three\r\n       4 four\r\n"
                                  "       5 five\r\n       6 six\r\n       7 seven\r\n");
}

TEST_F(DispatchTest, MarginReachesTheGraphicPrinterAsAWiderLeftMargin) {
  dir.write("ZEFIR.EXE", "");
  config("PrinterName=hp\r\nPrinterType=WIN32\r\n");
  rt.keys.setLastKey(K_F5);
  keys({'7', K_ENTER});
  EXPECT_TRUE(print());
  // Seven columns of 12 units are added to the normal left edge of 100, giving 184.
  EXPECT_EQ(printedLines(*record).front().x, 100 + 7 * 12);
}

TEST_F(DispatchTest, MarginPrompt) {
  // Fills the part of the row where the prompt appears, so that a screen not put back would be
  // noticed.
  SAY(rt, 17, 30, std::string(43, '#'));
  const std::string under = rt.screen.rowText(17);
  std::string asked;
  // The hot key is the first key in the buffer, so its handler runs while the prompt is open and
  // copies the row before the digits are typed.
  SETKEY(rt, -1, [&](Runtime& r) { asked = r.screen.rowText(17); });
  // Two digits fill the field and end the reading.
  keys({-1, '1', '2'});
  EXPECT_EQ(MARGINES(rt), std::string(12, ' '));
  ASSERT_EQ(asked.size(), 80u);
  // The field is two characters wide and starts at 0.
  EXPECT_EQ(asked.substr(43, 17), "Lewy margines:  0");
  EXPECT_EQ(rt.screen.rowText(17), under) << "the screen is put back";
  EXPECT_FALSE(rt.screen.cursorVisible());

  // Esc drops the 5 already typed and gives no margin.
  keys({'5', K_ESC});
  EXPECT_EQ(MARGINES(rt), "");
  keys({K_ENTER});
  EXPECT_EQ(MARGINES(rt), "") << "zero is no margin";
}

TEST_F(DispatchTest, ASpaceTypedAheadSkipsTheWaitAndStaysInTheBuffer) {
  defaultPrinter = "hp";
  printerIsReady = true;
  keys({K_SPACE});
  EXPECT_TRUE(DRUKOWAC(rt, services()));
  // The prompt only looks at the space and doesn't remove it, so it is still there to be read.
  EXPECT_EQ(INKEY(rt), K_SPACE);
  EXPECT_TRUE(contains(17, "    PRZYGOTUJ  DRUKARKE"));
  EXPECT_TRUE(contains(19, "  Wcisnij dowolny klawisz"));
  EXPECT_FALSE(rt.screen.cursorVisible());
}

TEST_F(DispatchTest, EscAtThePreparationPromptDeclines) {
  defaultPrinter = "hp";
  printerIsReady = true;
  keys({K_ESC});
  EXPECT_FALSE(DRUKOWAC(rt, services()));
  // Esc is handled before the printer is asked anything.
  EXPECT_EQ(readinessAsked, 0);
}

TEST_F(DispatchTest, DrukujTxtMakesThePrinterReadyWithoutADefaultPrinter) {
  // The file's presence replaces the readiness test: no default printer is set, yet there is no
  // warning and no bell.
  dir.write("DRUKUJ.TXT", "");
  keys({'x'});
  EXPECT_TRUE(DRUKOWAC(rt, services()));
  EXPECT_FALSE(contains(17, "DRUKARKA NIE JEST GOTOWA"));
  EXPECT_EQ(rt.screen.bells(), 0);
}

TEST_F(DispatchTest, SecondPortCountsAsReady) {
  rt.memvars.assign("M_LPT", Value("LPT2"));
  keys({'x'});
  EXPECT_TRUE(DRUKOWAC(rt, services()));
}

TEST_F(DispatchTest, NotReadyAsksOnceMore) {
  defaultPrinter = "hp";
  // The first key ends the preparation prompt and leads to one readiness query; Esc at the warning
  // then stops without a second.
  keys({'x', K_ESC});
  EXPECT_FALSE(DRUKOWAC(rt, services()));
  EXPECT_TRUE(contains(17, "DRUKARKA NIE JEST GOTOWA "));
  EXPECT_EQ(rt.screen.bells(), 1);
  EXPECT_EQ(readinessAsked, 1);

  keys({'x', 'y'});
  EXPECT_FALSE(DRUKOWAC(rt, services()));
  // The counter runs on from the 1 above: this call asks once after 'x' and once more after 'y'.
  EXPECT_EQ(readinessAsked, 3) << "asked again after the key";

  keys({'x', 'y'});
  defaultPrinter = "";
  EXPECT_FALSE(DRUKOWAC(rt, services())) << "no default printer is never ready";
}

TEST_F(DispatchTest, TabOpensThePortMenuWithLptTxt) {
  dir.write("LPT.TXT", "");
  // Tab opens the menu on the first port, Down moves to the second and Enter takes it.
  keys({K_TAB, K_DOWN, K_ENTER});
  EXPECT_TRUE(DRUKOWAC(rt, services())) << "the second port counts as ready";
  EXPECT_EQ(rt.var("M_LPT").str(), "LPT2");
  // MOJSET_LPT opened the chosen port as the printer file.
  EXPECT_TRUE(rt.out.printerOpen());
  EXPECT_TRUE(dir.exists("LPT2.prn"));
  EXPECT_TRUE(contains(16, "1. LPT1"));
  EXPECT_TRUE(contains(17, "2. LPT2"));
}

TEST_F(DispatchTest, EscInThePortMenuKeepsThePortAndStopsThePrint) {
  dir.write("LPT.TXT", "");
  defaultPrinter = "hp";
  printerIsReady = true;
  keys({K_TAB, K_DOWN, K_ESC});
  // Leaving the menu with Esc doesn't make DRUKOWAC refuse, since the printer is ready. The
  // refusal comes from print() below, so no other key may be read in between.
  EXPECT_TRUE(DRUKOWAC(rt, services()));
  EXPECT_EQ(rt.var("M_LPT").str(), "LPT1");
  EXPECT_FALSE(print()) << "FILETOPRINTER sees Esc as the last key";
}

TEST_F(DispatchTest, TabWithoutLptTxtIsAnyKey) {
  defaultPrinter = "hp";
  printerIsReady = true;
  // Without LPT.TXT no menu appears and no printer file is opened; Tab simply ends the wait.
  keys({K_TAB});
  EXPECT_TRUE(DRUKOWAC(rt, services()));
  EXPECT_FALSE(rt.out.printerOpen());
  EXPECT_FALSE(contains(16, "1. LPT1"));
}

}  // namespace
