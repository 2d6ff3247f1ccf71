// The viewer's print commands: print copies, line numbers of a range, and the
// F5 / Alt+F5 / Ctrl+F5 procedures handing over to the print dispatch.
#include "viewer/print_commands.h"

#include "console/console.h"
#include "tests/print/print_fixture.h"
#include "viewer/readtext.h"

namespace {

const std::string kHeader = "M INDEKS    NAZWA                          | NEW_INDEKS |   ILOSC  ";
const std::string kSeparator(68, '-');

// A duplicate-code report as the capture writes it.
std::string zdublowa() {
  std::string s = "\r\n" + kHeader + "\r\n" + kSeparator;
  s += "\r\n1 AB000001  Zabawki                        | NEW00001 |        1.000";
  s += "\r\n1 AB000002  Zabawki drewniane              | NEW00001 |        2.000";
  // The first of these breaks ends the AB000002 row; with the one added in the return, 20 empty
  // lines stand before the form feed.
  for (int i = 0; i < 20; ++i) s += "\r\n";
  return s + "\r\n\x0c\r\n";
}

class PrintCommandsTest : public PrintFixture {
 protected:
  PrintCommandsTest() {
    registerPrintCommands(rt);
    dir.write("zdublowa.prn", zdublowa());
  }

  // The dispatch as the commands see it: DRUKOWAC answers as the test says,
  // FILETOPRINTER records what it was given.
  void stubDispatch(bool ready) {
    // Every command asks here before printing, so the counter shows whether a command got as far
    // as the dispatch.
    rt.procs.add("DRUKOWAC", [this, ready](Runtime&, ProcArgs&) {
      ++drukowacCalls;
      return Value(ready);
    });
    rt.procs.add("FILETOPRINTER", [this](Runtime&, ProcArgs& a) {
      std::vector<std::string> call;
      // The whole argument list is kept because its length matters: a prepared copy is passed as
      // one name, a range of the original as a name and two line numbers.
      for (const auto& v : a) call.push_back(v.str());
      printed.push_back(call);
      return Value(true);
    });
  }

  // Text typed into the prompt row.
  void type(const std::string& text) {
    // Going through unsigned char keeps bytes above 127 from becoming negative key codes. In the
    // texts "\r" is Enter and "\x1b" is Esc.
    for (unsigned char c : text) term().pushKey(c);
  }

  int drukowacCalls = 0;
  std::vector<std::vector<std::string>> printed;
};

TEST_F(PrintCommandsTest, RangeCopyOfTheReportHeader) {
  // Both limits belong to the range: the copy holds the setup, the header, the separator line that
  // matched "----", and one more line break.
  COPY_TXT(rt, "zdublowa.prn", "zdublowa.pr", "M INDEKS", "----");
  EXPECT_EQ(dir.read("zdublowa.pr"), std::string(kEscPSetup) + kHeader + "\r\n" + kSeparator + "\r\n\r\n");
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  EXPECT_FALSE(rt.out.printerOpen());
}

TEST_F(PrintCommandsTest, RangeCopyMatching) {
  struct {
    const char* from;
    const char* to;
    std::string want;
  } cases[] = {
      // No start line: only the final line break.
      {"NOTHING", "", "\r\n"},
      // Only "to": from the first line of the file.
      {"", "M", std::string(kEscPSetup) + "\r\n" + kHeader + "\r\n\r\n"},
      // Prefix, leading blanks and case ignored in the line: "1 AB" lines.
      {"1 AB000002", "", std::string(kEscPSetup) +
                             "1 AB000002  Zabawki drewniane              | NEW00001 |        2.000\r\n" +
                             crlf(std::vector<std::string>(20, "")) + "\x0c\r\n" + "\r\n"},
  };
  for (const auto& c : cases) {
    // All cases write to the same name, so each also shows that a copy replaces the one before it.
    COPY_TXT(rt, "zdublowa.prn", "zdublowa.pr", c.from, c.to);
    EXPECT_EQ(dir.read("zdublowa.pr"), c.want) << c.from << ".." << c.to;
  }
  dir.write("toys.txt", "Lalki\r\n   Zabawki\r\nKlocki\r\n");
  COPY_TXT(rt, "toys.txt", "toys.tx", "ZAB", "");
  EXPECT_EQ(dir.read("toys.tx"), std::string(kEscPSetup) + "   Zabawki\r\nKlocki\r\n\r\n");
}

TEST_F(PrintCommandsTest, BlankLineCopyFollowsThePrinterKind) {
  dir.write("a.txt", "one\r\ntwo");
  // A number in place of the two limits asks for that many blank lines after the setup, then the
  // whole file. The last line, "two", has no line end in the source but gets one in the copy,
  // before the final break.
  COPY_TXT(rt, "a.txt", "a.tx", 3);
  EXPECT_EQ(dir.read("a.tx"), std::string(kEscPSetup) + "\r\n\r\n\r\none\r\ntwo\r\n\r\n");
  rt.memvars.assign("M_DRUKARKA", Value("PACKARD 4"));
  COPY_TXT(rt, "a.txt", "a.tx", 0);
  // The length is checked on its own because the comparison below has the same constant on both
  // sides and would pass with a shortened setup too.
  EXPECT_EQ(kPclSetup.size(), 50u);
  EXPECT_EQ(dir.read("a.tx"), std::string(kPclSetup) + "one\r\ntwo\r\n\r\n");
}

TEST_F(PrintCommandsTest, ASourceThatCannotBeOpenedGivesAnEmptyCopy) {
  COPY_TXT(rt, "missing.txt", "m.tx", "A", "B");
  EXPECT_TRUE(dir.exists("m.tx"));
  // Not even the setup or the final line break is written, unlike a source that opens but has no
  // start line, which gives "\r\n".
  EXPECT_EQ(dir.read("m.tx"), "");
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
}

TEST_F(PrintCommandsTest, RangeLineNumbers) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 14; ++i) lines.push_back("  line " + std::to_string(i) + "   ");
  lines[4] = " Start here  ";
  lines[11] = "End there";
  dir.write("n.txt", crlf(lines));
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "START", "END"), "     5    12");
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "START", ""), "     5999999");
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "", "END"), "     1    12");
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "", ""), "     1999999");
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "START", "START"), "     5     5") << "the start line is tested too";
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "NOWHERE", "END"), "     1999999");
  EXPECT_EQ(CZYT_TXT_(rt, "n.txt", "START", "NOWHERE"), "     5999999");
  EXPECT_EQ(CZYT_TXT_(rt, "missing.txt", "A", "B"), "     1999999");
}

TEST_F(PrintCommandsTest, PrintCopyKeepsItsName) {
  EXPECT_EQ(printCopyName("zdublowa.prn"), "zdublowa.pr");
  stubDispatch(true);
  // Two prompts are answered, first the start of the range and then its end, each closed with
  // Enter.
  type("M INDEKS\r----\r");
  EXPECT_TRUE(VIEW_ALT_F5(rt, "zdublowa.prn"));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], (std::vector<std::string>{"zdublowa.pr"}));
  EXPECT_TRUE(dir.exists("zdublowa.pr"));
  EXPECT_FALSE(dir.exists("zdublowa.pr.prn"));
  EXPECT_EQ(dir.read("zdublowa.pr"), std::string(kEscPSetup) + kHeader + "\r\n" + kSeparator + "\r\n\r\n");
}

TEST_F(PrintCommandsTest, RangeOnALaserPrinterPassesLineNumbers) {
  stubDispatch(true);
  rt.memvars.assign("M_DRUKARKA", Value("PACKARD"));
  type("m indeks\r----\r");
  EXPECT_TRUE(VIEW_ALT_F5(rt, "zdublowa.prn"));
  ASSERT_EQ(printed.size(), 1u);
  // For this printer the original is handed over with the range as line numbers, in the six-column
  // form of CZYT_TXT_, and no copy is made. The limits typed in small letters still match the
  // header.
  EXPECT_EQ(printed[0], (std::vector<std::string>{"zdublowa.prn", "     2", "     3"}));
  EXPECT_FALSE(dir.exists("zdublowa.pr"));
}

TEST_F(PrintCommandsTest, RangePromptLeftWithEscOrEmptyPrintsNothing) {
  stubDispatch(true);
  type("M\x1b");
  EXPECT_FALSE(VIEW_ALT_F5(rt, "zdublowa.prn"));
  // Blanks alone count as empty, and with both limits empty there is no range. One empty limit is
  // allowed, as "M\r\r" in the next test shows.
  type("  \r   \r");
  EXPECT_FALSE(VIEW_ALT_F5(rt, "zdublowa.prn"));
  EXPECT_EQ(drukowacCalls, 0);
  EXPECT_TRUE(printed.empty());
}

TEST_F(PrintCommandsTest, DeclinedPrintStillReturnsToTheTop) {
  stubDispatch(false);
  // True means the command went through to the dispatch, whatever DRUKOWAC answered; false is kept
  // for a prompt that was left.
  EXPECT_TRUE(VIEW_F5(rt, "zdublowa.prn"));
  type("M\r\r");
  EXPECT_TRUE(VIEW_ALT_F5(rt, "zdublowa.prn"));
  type("3\r");
  EXPECT_TRUE(VIEW_CTRL_F5(rt, "zdublowa.prn"));
  EXPECT_EQ(drukowacCalls, 3);
  EXPECT_TRUE(printed.empty());
}

TEST_F(PrintCommandsTest, BlankLinesAhead) {
  stubDispatch(true);
  type("3\r");
  EXPECT_TRUE(VIEW_CTRL_F5(rt, "zdublowa.prn"));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], (std::vector<std::string>{"zdublowa.pr"}));
  // Every line of the report ends with CR LF already, so the copy holds it
  // whole, then one CR LF more.
  EXPECT_EQ(dir.read("zdublowa.pr"), std::string(kEscPSetup) + "\r\n\r\n\r\n" + zdublowa() + "\r\n");
  // Esc at the prompt must add no further call, so the count stays at the one from above.
  type("\x1b");
  EXPECT_FALSE(VIEW_CTRL_F5(rt, "zdublowa.prn"));
  EXPECT_EQ(printed.size(), 1u);
}

TEST_F(PrintCommandsTest, F5InTheViewerPrintsTheWholeFileAndGoesBackToTheTop) {
  // The real dispatch: raw to "LPT1" (a plain file here), ready by DRUKUJ.TXT.
  dir.write("DRUKUJ.TXT", "");
  std::string big;
  // The breaks come before the lines, so the file starts with an empty line and its last line has
  // no end.
  for (int i = 1; i <= 60; ++i) big += "\r\nLine " + std::to_string(i);
  dir.write("big.prn", big);
  std::string top;
  // READTEXT returns only after the viewer is left, so a procedure bound to a key takes the screen
  // row while the viewer still runs.
  rt.procs.add("VIEW_ALT_K", [&](Runtime& r, ProcArgs&) {
    top = r.screen.rowText(1);
    return Value();
  });
  int64_t when = 0;
  // PgDn comes first so that the view has left the top; otherwise the last check would hold even
  // if F5 did not go back. Each key falls due 10000 ms of terminal time after the one before.
  for (int k : {int(K_PGDN), int(K_F5), int(K_SPACE), int(K_ALT_K), int(K_ESC)}) {
    when += 10000;
    term().pushKeyAfter(k, when - term().clock());
  }
  READTEXT(rt, "big.prn");
  // The dispatch puts one line break ahead of the file and sends the rest unchanged, with no
  // printer setup and no break added at the end.
  EXPECT_EQ(dir.read("LPT1.prn"), "\r\n" + big);
  EXPECT_EQ(top.substr(0, 7), "Line 1 ") << "back at the top";
  EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
