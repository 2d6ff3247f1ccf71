/*
 * Checks how settings in racho.ini become values: by single lookup through GETCFGVALUE, through a
 * CONFIG object that edits in memory, and as memvars made by createConfigPublics. A test usually
 * writes the file into its temporary directory, picks a station by argument or by COMPUTERNAME,
 * and compares the outcome. The station's section is asked first and [System] answers when it has
 * nothing usable, except for names that look only in [System]. The file must be written before the
 * call under test, since lookups read it at that moment.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "os/environment.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testing.h"
#include "ui/helpers.h"

namespace {

// Sets COMPUTERNAME for one test and puts the old value back afterwards.

class ConfigTest : public ::testing::Test {
 protected:
  // Declared ahead of rt, so the directory exists before the runtime is built and outlives it.
  TempDir dir;
  Runtime rt;
};

// PrinterName stands in both sections and PrinterType only under [KASA2], so one text covers an
// override, a fallback and a value found nowhere.
const char* kTwoComputers =
    "[System]\r\n"
    "PrinterName=LPT1\r\n"
    "[KASA2]\r\n"
    "PrinterName=DEFAULT\r\n"
    "PrinterType=WIN32\r\n";

TEST_F(ConfigTest, TwoComputerExample) {
  dir.write("racho.ini", kTwoComputers);
  {
    ScopedComputerName kasa("KASA2");
    EXPECT_EQ(GETCFGVALUE(rt, "PRINTERNAME").str(), "DEFAULT");
    EXPECT_EQ(GETCFGVALUE(rt, "PRINTERTYPE").str(), "WIN32");
  }
  {
    // No [KASA7] exists, so the name falls back to LPT1, while the type, absent from [System] too,
    // comes back nil.
    ScopedComputerName other("KASA7");
    EXPECT_EQ(GETCFGVALUE(rt, "PRINTERNAME").str(), "LPT1");
    EXPECT_TRUE(GETCFGVALUE(rt, "PRINTERTYPE").isNil());
  }
  // An explicit section wins over the computer's name; names in the file may
  // be written in any case.
  dir.write("racho.ini", "[system]\nprintername=LPT3\n[Kasa2]\nPRINTERTYPE=RAW\n");
  // [Kasa2] holds no printer name here, so even the explicit section falls through to [system] and
  // yields LPT3.
  EXPECT_EQ(GETCFGVALUE(rt, "PRINTERNAME", "KASA2").str(), "LPT3");
  EXPECT_EQ(GETCFGVALUE(rt, "PRINTERTYPE", "kasa2").str(), "RAW");
}

TEST_F(ConfigTest, BlankStationValueFallsBackToSystem) {
  dir.write("racho.ini", "[System]\r\nPrinterName=LPT1\r\n[KASA2]\r\nPrinterName=   \r\n");
  EXPECT_EQ(GETCFGVALUE(rt, "PRINTERNAME", "KASA2").str(), "LPT1");
  // A value keeps its blanks when it is not only blanks.
  dir.write("racho.ini", "[System]\r\nPrinterName=LPT1\r\n[KASA2]\r\nPrinterName= P1 \r\n");
  EXPECT_EQ(GETCFGVALUE(rt, "PRINTERNAME", "KASA2").str(), " P1 ");
}

TEST_F(ConfigTest, SystemOnlyNamesIgnoreTheStation) {
  dir.write("racho.ini", "[KASA2]\r\nMode=station\r\n[System]\r\nMode=shared\r\n");
  // The name asked for differs from the key in the file: TERMINAL_MODE reads Mode, and COM1_PORT
  // below reads Com1IpPort.
  EXPECT_EQ(GETCFGVALUE(rt, "TERMINAL_MODE", "KASA2").str(), "shared");
  dir.write("racho.ini", "[KASA2]\r\nMode=station\r\nCom1IpPort=8080\r\n");
  // With [System] gone the answer is nil; the station's Mode is not used as a substitute.
  EXPECT_TRUE(GETCFGVALUE(rt, "TERMINAL_MODE", "KASA2").isNil());
  Value port = GETCFGVALUE(rt, "COM1_PORT", "KASA2");
  ASSERT_TRUE(port.isNumber());
  EXPECT_EQ(port.num(), 8080);
  // A missing number is nil, not 0, so callers can tell it from a configured zero.
  EXPECT_TRUE(GETCFGVALUE(rt, "COM2_PORT", "KASA2").isNil());
}

TEST_F(ConfigTest, EveryCallReadsTheFileAfreshAndCreatesItWhenMissing) {
  EXPECT_TRUE(GETCFGVALUE(rt, "PRINTERNAME", "KASA2").isNil());
  EXPECT_TRUE(dir.exists("racho.ini"));
  EXPECT_EQ(dir.read("racho.ini"), "");
  dir.write("racho.ini", "[System]\r\nPrinterName=LPT2\r\n");
  // Same runtime, new file: LPT2 appears only because nothing was kept from the first call.
  EXPECT_EQ(GETCFGVALUE(rt, "PRINTERNAME", "KASA2").str(), "LPT2");
}

TEST_F(ConfigTest, NameNotInTheTableEndsTheProgram) {
  dir.write("racho.ini", kTwoComputers);
  // Switched off first, so that finding it on afterwards proves the failing lookup turned it on
  // itself.
  SET(rt, SET_CONSOLE, Value(false));
  rt.keys.push('x');
  try {
    // Names in the program's table match by exact case: PRINTERNAME is known, printername is not,
    // unlike keys in the file.
    GETCFGVALUE(rt, "printername", "KASA2");
    FAIL() << "the program should have ended";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  // rowText gives the full 80 columns, so the expected text is padded with blanks; it must not be
  // longer than 80, or the unsigned subtraction wraps.
  auto row = [](std::string text) { return text + std::string(80 - text.size(), ' '); };
  EXPECT_EQ(rt.screen.rowText(0), row(""));
  EXPECT_EQ(rt.screen.rowText(1), row(std::string(30, '=')));
  EXPECT_EQ(rt.screen.rowText(2), row("Testerze sprawdz parametr  printername"));
  EXPECT_EQ(rt.screen.row(), 3);
  EXPECT_EQ(rt.keys.nextKey(), 0);  // the key was waited for and used up
}

TEST_F(ConfigTest, SaveValueAndCommit) {
  dir.write("racho.ini", kTwoComputers);
  auto cfg = CONFIG();
  cfg->New(rt);
  EXPECT_TRUE(cfg->IsSection("kasa2"));
  EXPECT_FALSE(cfg->IsSection("KASA3"));
  // SaveValue returns the value that was in force before: first LPT1, inherited from [System],
  // then LPT2 from the new [KASA3].
  EXPECT_EQ(cfg->SaveValue(rt, "KASA3", "PRINTERNAME", "LPT2").str(), "LPT1");
  EXPECT_EQ(cfg->SaveValue(rt, "KASA3", "PRINTERNAME", "LPT3").str(), "LPT2");
  EXPECT_EQ(dir.read("racho.ini"), kTwoComputers);  // memory only until Commit
  EXPECT_TRUE(cfg->DeleteSection("KASA2"));
  EXPECT_TRUE(cfg->Commit(rt));
  // The new key is written as PrinterName although PRINTERNAME was passed, and a blank line closes
  // each section.
  EXPECT_EQ(dir.read("racho.ini"),
            "[System]\r\nPrinterName=LPT1\r\n\r\n[KASA3]\r\nPrinterName=LPT3\r\n\r\n");
}

TEST_F(ConfigTest, PublicsTakeTheirDefaultsFromAnEmptyFile) {
  ScopedComputerName kasa("KASA2");
  createConfigPublics(rt);
  // find returns a pointer that is used unchecked, so a public that was not created would crash
  // the test instead of failing it.
  EXPECT_EQ(rt.memvars.find("STACJA")->num(), 1);
  EXPECT_EQ(rt.memvars.find("M_DRUKARKA")->str(), "");
  EXPECT_EQ(rt.memvars.find("M_LPT")->str(), "LPT1");
  EXPECT_EQ(rt.memvars.find("M_SMTP")->str(), "");
  EXPECT_EQ(rt.memvars.find("LX_KALK")->num(), 30);
  EXPECT_TRUE(rt.memvars.find("STACJA")->isNumber());
  EXPECT_TRUE(rt.memvars.find("M_SMTP")->isChar());
}

TEST_F(ConfigTest, PublicsFromTheStationSectionThenSystem) {
  ScopedComputerName kasa("KASA2");
  dir.write("racho.ini",
            "[System]\r\nStation=9\r\nSmtpServer=mail.example\r\nLptPort=LPT2\r\n"
            "[kasa2]\r\nstation=3\r\nPrinterKind=HP\r\nLptPort=  \r\nCalcColumn=99\r\n");
  createConfigPublics(rt);
  // Station 3 beats the shared 9, the blank LptPort gives way to LPT2, and CalcColumn 99 is cut to
  // 60.
  EXPECT_EQ(rt.memvars.find("STACJA")->num(), 3);
  EXPECT_EQ(STR2(rt.memvars.find("STACJA")->num()), "03");
  EXPECT_EQ(rt.memvars.find("M_DRUKARKA")->str(), "HP");
  EXPECT_EQ(rt.memvars.find("M_LPT")->str(), "LPT2");
  EXPECT_EQ(rt.memvars.find("M_SMTP")->str(), "mail.example");
  EXPECT_EQ(rt.memvars.find("LX_KALK")->num(), 60);
}

TEST_F(ConfigTest, CalculatorColumnIsClamped) {
  struct Case {
    const char* text;
    // The text becomes a number first and is then held within 1 to 60; abc counts as 0 and so ends
    // at 1.
    double want;
  } cases[] = {{"0", 1}, {"-5", 1}, {"1", 1}, {"45", 45}, {"60", 60}, {"61", 60}, {"abc", 1}};
  for (const auto& c : cases) {
    dir.write("racho.ini", std::string("[System]\r\nCalcColumn=") + c.text + "\r\n");
    EXPECT_EQ(GETCFGVALUE(rt, "CALC_COLUMN", "X").num(), c.want) << c.text;
  }
}

}  // namespace
