// Alt+E: when it acts at all, what it asks, the message file, the exact
// arguments BLAT.EXE receives (started without a shell), and the viewer
// closing in every case with line output back on the screen.
#include <filesystem>

#include "console/console.h"
#include "core/settings.h"
#include "runtime/set.h"
#include "tests/viewer_export/export_fixture.h"

namespace {

class MailTest : public ExportFixture {
 protected:
  MailTest() {
    writeReport();
    rt.memvars.declarePublic("M_SMTP", Value("  smtp.example.pl "));
    dir.write("E_POCZTA.TXT", "");
    writeMailer();
  }

  // A stand-in mailer that writes each argument on a line of its own.
  void writeMailer(mode_t mode = 0755) {
    dir.write("BLAT.EXE",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> blat_args.txt; done\n"
              "echo sent\n");
    std::error_code failed;
    std::filesystem::permissions(dir.path() + "/BLAT.EXE", std::filesystem::perms(mode), failed);
    ASSERT_FALSE(failed);
  }

  // Types the address, Enter, and Enter in the message field.
  void mail(const std::string& address) {
    type({K_ALT_E});
    typeText(address);
    type({K_ENTER, K_ENTER, kShot});
  }

  // After the mail: the viewer closed (the picture key is still waiting).
  void expectViewerClosed() {
    EXPECT_TRUE(shots.empty());
    EXPECT_EQ(term().pending(), 1u);
  }

  static std::string args(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& a : v) s += a + "\n";
    return s;
  }
};

TEST_F(MailTest, SendsThePdfWithTheExactArgumentsAndNoShell) {
  // With the job's file-name settings: BLAT.EXE stored in capitals is still
  // found and run.
  SET(rt, SET_FILECASE, Value("LOWER"));
  SET(rt, SET_DIRCASE, Value("LOWER"));
  SETCURSOR(rt, 0);
  mail("a@b.pl; touch pwned");
  READTEXT(rt, kReport);

  // Both fields were asked for on the prompt row: the address in a 30-column
  // window at column 8, the message from column 47, cut at the row's end.
  std::string asked = "e_mail: a@b.pl; touch pwned" + std::string(3, ' ');
  asked.resize(40, ' ');
  asked += "tekst: Pozdrawiam";
  asked.resize(80, ' ');
  EXPECT_TRUE(promptShown(asked));

  EXPECT_EQ(dir.read("blat_args.txt"), args({"text.txt", "-to", "a@b.pl; touch pwned", "-server",
                                             "smtp.example.pl", "-subject", "Dowod ...", "-attach",
                                             "PDF\\lowa.PDF"}));
  EXPECT_FALSE(dir.exists("pwned")) << "nothing of the address was run";
  EXPECT_EQ(dir.read(rt.files.convert("PDF\\lowa.PDF")).substr(0, 5), "%PDF-");
  // The untouched message field: "Pozdrawiam", 40 blanks, CR, LF.
  EXPECT_EQ(dir.read("text.txt"), "Pozdrawiam" + std::string(40, ' ') + "\r\n");
  expectViewerClosed();
  EXPECT_EQ(rt.var("PLIK").str(), kReport);

  // Line output is on the screen again: what the replacement pass writes next
  // is seen.
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_FALSE(rt.settings.on(SET_PRINTER));
  rt.out.qout(rt, {Value("AB12 -> XY99")});
  bool seen = false;
  for (int r = 0; r < 25; ++r) seen |= rt.screen.rowText(r).find("AB12 -> XY99") != std::string::npos;
  EXPECT_TRUE(seen);
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(MailTest, KeyDoesNothingWithoutTheMailerOrAServer) {
  struct Case {
    const char* what;
    bool mailer;
    const char* server;
  } cases[] = {
      {"no BLAT.EXE", false, "smtp.example.pl"},
      {"empty server", true, ""},
      {"blank server", true, "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.mailer) std::filesystem::remove(dir.path() + "/BLAT.EXE");
    else writeMailer();
    rt.memvars.declarePublic("M_SMTP", Value(c.server));
    shots.clear();
    term().rows24.clear();
    type({K_ALT_E, kShot});
    READTEXT(rt, kReport);
    EXPECT_EQ(shots.size(), 1u) << "the viewer stayed open";
    EXPECT_FALSE(promptShown("e_mail:"));
    EXPECT_FALSE(dir.exists("blat_args.txt"));
    EXPECT_FALSE(dir.exists("text.txt"));
  }
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(MailTest, NothingIsSentWithoutAUsableAddressButTheViewerCloses) {
  struct Case {
    const char* what;
    std::string address;
    bool marker;
  } cases[] = {
      {"blank address", "", true},
      {"address without @", "ab.pl", true},
      {"no E_POCZTA.TXT", "a@b.pl", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.marker) std::filesystem::remove(dir.path() + "/E_POCZTA.TXT");
    shots.clear();
    mail(c.address);
    READTEXT(rt, kReport);
    expectViewerClosed();
    EXPECT_FALSE(dir.exists("blat_args.txt"));
    EXPECT_FALSE(dir.exists("text.txt"));
    EXPECT_FALSE(dir.exists("PDF"));
    INKEY(rt, 0);
  }
  // Esc in the first field: the address is dropped and the viewer closes too.
  shots.clear();
  type({K_ALT_E});
  typeText("a@b.pl");
  type({K_ESC, kShot});
  dir.write("E_POCZTA.TXT", "");
  READTEXT(rt, kReport);
  expectViewerClosed();
  EXPECT_FALSE(dir.exists("blat_args.txt"));
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(MailTest, MailerThatCannotRunEndsTheCommandQuietly) {
  writeMailer(0644);
  mail("a@b.pl");
  READTEXT(rt, kReport);
  expectViewerClosed();
  EXPECT_FALSE(dir.exists("blat_args.txt"));
  EXPECT_EQ(dir.read("text.txt").size(), 52u);
  EXPECT_TRUE(rt.settings.on(SET_CONSOLE));
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(MailTest, NoPdfNoMail) {
  // The PDF writer made nothing (it has told the user): the mailer is not
  // handed an empty attachment.
  std::vector<std::string> converted;
  rt.procs.add("PDF_ZENTA", [&](Runtime& r, ProcArgs& a) -> Value {
    converted.push_back(r.var("PLIK").str() + "|" + a.at(0).str());
    return Value("");
  });
  mail("a@b.pl");
  READTEXT(rt, kReport);
  EXPECT_EQ(converted, std::vector<std::string>{"zdublowa.prn|zdublowa.prn"});
  expectViewerClosed();
  EXPECT_FALSE(dir.exists("blat_args.txt"));
}

TEST_F(MailTest, PdfIsMadeOfTheFileShown) {
  // The report went to a fallback name; PLIK still names the old one and has
  // its value again afterwards.
  std::vector<std::string> converted;
  rt.procs.add("PDF_ZENTA", [&](Runtime& r, ProcArgs&) -> Value {
    converted.push_back(r.var("PLIK").str());
    return Value("PDF\\lo51.PDF");
  });
  writeReport("zdublo51.prn");
  mail("a@b.pl");
  READTEXT(rt, "zdublo51.prn");
  EXPECT_EQ(converted, std::vector<std::string>{"zdublo51.prn"});
  EXPECT_EQ(rt.var("PLIK").str(), kReport);
  EXPECT_NE(dir.read("blat_args.txt").find("-attach\nPDF\\lo51.PDF\n"), std::string::npos);
}

}  // namespace
