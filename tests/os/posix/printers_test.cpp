// Printer-file names and the PDF-drawing printer device, without a print
// server.
#include "print/printers.h"

#include <cups/cups.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>

#include "core/settings.h"
#include "os/posix/printer_device_cairo.h"
#include "runtime/set.h"
#include "tests/print/print_fixture.h"
#include "tests/support/testing.h"

namespace {

class PrintersTest : public PrintFixture {
 protected:
  PrintersTest() {
    // No print server: every queue lookup fails at once.
    ::setenv("CUPS_SERVER", (dir.path() + "/no-cupsd.sock").c_str(), 1);
    // A null server makes libcups drop the name it holds and take its default again, so the
    // CUPS_SERVER value set just above counts.
    cupsSetServer(nullptr);
  }
};

TEST_F(PrintersTest, PortNamesQueuesAndFiles) {
  std::vector<std::string> asked;
  // Stands in for the queue lookup: it records each name asked for, so the test can also prove
  // which names were never looked up, and answers an empty string for an unknown queue.
  auto findQueue = [&](const std::string& name) {
    asked.push_back(name);
    return name == "Biuro_HP" || name == "BIURO_HP" ? std::string("biuro_hp") : std::string();
  };
  // Ports match in any letter case, with or without a colon, and count from 1 while the device
  // files count from 0: LPT6 is /dev/lp5, COM4 is /dev/ttyS3. LPT7 and com5 lie past the last
  // port, so they are tried as queues and then become files. A queue's path is the spelling the
  // lookup answered, not the one asked for.
  struct {
    const char* name;
    os::PrinterTarget::Kind kind;
    const char* path;
  } cases[] = {
      {"LPT1", os::PrinterTarget::Device, "/dev/lp0"},   {"lpt6", os::PrinterTarget::Device, "/dev/lp5"},
      {"Lpt3:", os::PrinterTarget::Device, "/dev/lp2"},  {"COM1", os::PrinterTarget::Device, "/dev/ttyS0"},
      {"com4", os::PrinterTarget::Device, "/dev/ttyS3"}, {"LPT7", os::PrinterTarget::File, "LPT7"},
      {"com5", os::PrinterTarget::File, "com5"},         {"lpt", os::PrinterTarget::File, "lpt"},
      {"Biuro_HP", os::PrinterTarget::Queue, "biuro_hp"}, {"BIURO_HP", os::PrinterTarget::Queue, "biuro_hp"},
      {"zdublowa.pr", os::PrinterTarget::File, "zdublowa.pr"},
      {"PDF\\raport", os::PrinterTarget::File, "PDF\\raport"},
      {"my report", os::PrinterTarget::File, "my report"},
  };
  for (const auto& c : cases) {
    const os::PrinterTarget t = os::printerTarget(c.name, findQueue);
    EXPECT_EQ(t.kind, c.kind) << c.name;
    EXPECT_EQ(t.path, c.path) << c.name;
  }
  // Ports and names no queue can have are never looked up.
  EXPECT_EQ(asked, (std::vector<std::string>{"LPT7", "com5", "lpt", "Biuro_HP", "BIURO_HP", "zdublowa.pr"}));
}

TEST_F(PrintersTest, WithoutAQueueOfThatNameThePrinterFileIsAFile) {
  installPrinterOutput(rt);
  SET(rt, SET_PRINTER, Value(true));
  SET(rt, SET_CONSOLE, Value(false));
  SET(rt, SET_PRINTFILE, Value("wydruk"), false);
  rt.out.write(rt, "bytes\x1b(s3B\r\n");
  SET(rt, SET_PRINTFILE, Value(""));
  // The name had no extension, so .prn was added; the escape sequence and the line end arrive byte
  // for byte.
  EXPECT_EQ(dir.read("wydruk.prn"), "bytes\x1b(s3B\r\n");
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(PrintersTest, NoServerMeansNoDefaultPrinterAndNotReady) {
  EXPECT_EQ(GETDEFAULTPRINTER(), "");
  EXPECT_FALSE(printerReady("anything"));
  EXPECT_EQ(findPrinterQueue("anything"), "");
  // With one argument the device is meant for a queue; the tests below pass an empty queue name
  // and a PDF path, which needs no server.
  os::CairoPrinterDevice dev("anything");
  EXPECT_FALSE(dev.Create()) << "no such queue: Cannot Create Printer";
}

TEST_F(PrintersTest, CairoDeviceDrawsPdfPagesWithPolishLetters) {
  const std::string pdf = dir.path() + "/out.pdf";
  os::CairoPrinterDevice dev("", pdf);
  ASSERT_TRUE(dev.Create());
  EXPECT_EQ(dev.pageWidth, 4961);
  EXPECT_EQ(dev.pageHeight, 7016);
  EXPECT_EQ(dev.lineHeight, 100);
  EXPECT_NEAR(dev.CharHeight(), 113, 2);
  ASSERT_TRUE(dev.StartDoc("Win32Prn(Doc name in Printer Properties)"));
  EXPECT_EQ(dev.posX, 100);
  EXPECT_EQ(dev.posY, 100);
  dev.NewLine();
  // Courier New metrics: 10 per inch is 60 units a character.
  dev.TextOut("Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4");
  // The string is 17 code page 852 bytes, one character each, so the position moves from the left
  // margin at 100 to 100 + 1020 = 1120. Counting UTF-8 bytes would land further right.
  EXPECT_NEAR(dev.posX, 100 + 17 * 60, 2);
  dev.NewLine();
  // 20 characters per inch halve the advance to 30 units, so five letters end at 250. Bold and
  // underline must not widen it.
  dev.SetFont({}, 10.0, 20.0);
  dev.Bold(600);
  dev.UnderLine(true);
  dev.TextOut("ABCDE");
  EXPECT_NEAR(dev.posX, 100 + 5 * 30, 2);
  dev.NewPage();
  dev.Italic(true);
  dev.TextOut("page two");
  // The device has to be ended before the tools below read the file, since a PDF is complete only
  // once its closing part is written.
  dev.Destroy();

  MAPKOD_NEED(haveProgram("qpdf") && haveProgram("pdftotext"), "qpdf and pdftotext");
  EXPECT_TRUE(commandOutput("qpdf --check '" + pdf + "' >/dev/null"));
  EXPECT_EQ(commandOutput("qpdf --show-npages '" + pdf + "'").value_or(""), "2\n");
  const auto text = commandOutput("pdftotext -layout '" + pdf + "' -");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Zażółć gęślą jaźń"), std::string::npos) << *text;
  EXPECT_NE(text->find("ABCDE"), std::string::npos);
  EXPECT_NE(text->find("page two"), std::string::npos);
  const auto fonts = commandOutput("pdffonts '" + pdf + "'");
  ASSERT_TRUE(fonts);
  // Liberation Mono has the same character widths as Courier New, which the position checks above
  // rely on.
  EXPECT_NE(fonts->find("LiberationMono"), std::string::npos) << *fonts;
}

TEST_F(PrintersTest, ADocumentWithNothingDrawnLeavesNoFile) {
  const std::string pdf = dir.path() + "/empty.pdf";
  os::CairoPrinterDevice dev("", pdf);
  ASSERT_TRUE(dev.Create());
  ASSERT_TRUE(dev.StartDoc("doc"));
  // Moving down a line draws nothing, so it must not count as content.
  dev.NewLine();
  dev.Destroy();
  EXPECT_FALSE(dir.exists("empty.pdf"));
}

}  // namespace
