// The Windows print system without a printer: ports are devices written
// byte for byte, and a printer that is not installed is not found, not
// ready, cannot be drawn on and takes no job. Printing to a real queue
// runs under Wine in tests/e2e_win.
#include "os/printing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/win32/print_spooler.h"

#include "tests/support/testing.h"

namespace {

constexpr const char* kNoPrinter = "mapkod-no-such-printer";

TEST(Win32PrintSystem, PortsAreTheDevicesOfTheirNames) {
  EXPECT_EQ(os::portDevice(true, 1), "LPT1");
  EXPECT_EQ(os::portDevice(true, 6), "LPT6");
  EXPECT_EQ(os::portDevice(false, 1), "COM1");
  EXPECT_EQ(os::portDevice(false, 4), "COM4");
}

TEST(Win32PrintSystem, APortIsWrittenStraightThroughUnchanged) {
  TempDir dir;
  dir.write("port.out", "");
  int oscode = 0;
  auto port = os::defaultPrintSystem().openPort(dir.path() + "/port.out", oscode);
  ASSERT_TRUE(port) << oscode;
  const std::string bytes("\r\n\x1b(s3B\x0cL\x08/\x1a\0\xff", 13);
  EXPECT_TRUE(port->write(bytes));
  EXPECT_TRUE(port->write("tail\n"));
  EXPECT_TRUE(port->close());
  EXPECT_TRUE(port->close());
  EXPECT_EQ(dir.read("port.out"), bytes + "tail\n");

  auto missing = os::defaultPrintSystem().openPort(dir.path() + "/nodir/port", oscode);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(oscode, os::OS_PATH_NOT_FOUND);
}

TEST(Win32PrintSystem, APrinterThatIsNotInstalledIsNeitherFoundNorReady) {
  os::PrintSystem& ps = os::defaultPrintSystem();
  EXPECT_EQ(ps.findQueue(kNoPrinter), "");
  EXPECT_EQ(ps.findQueue(""), "");
  EXPECT_FALSE(ps.ready(kNoPrinter));
  EXPECT_FALSE(ps.ready(""));
  auto device = ps.newDevice(kNoPrinter);
  EXPECT_FALSE(device->Create()) << "Cannot Create Printer";

  int oscode = 0;
  auto job = ps.openQueueJob(kNoPrinter, "mapkod", oscode);
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->write("bytes"));
  EXPECT_FALSE(job->close()) << "the spooler took a job for no printer";
}

// Queues of version-4 (XPS-class) drivers drop or mangle RAW documents; their
// print processor offers XPS_PASS instead, which passes the bytes through.
TEST(Win32PrintSystem, RawBytesGoAsRawWhereOfferedElseAsXpsPass) {
  using os::spooler::rawDataType;
  struct Case {
    std::vector<std::wstring> offered;
    std::wstring chosen;
  } cases[] = {
      {{L"RAW", L"RAW [FF appended]", L"RAW [FF auto]", L"NT EMF 1.008", L"TEXT", L"XPS2GDI"}, L"RAW"},
      {{L"XPS2GDI", L"XPS_PASS", L"RAW"}, L"RAW"},
      {{L"XPS2GDI", L"XPS_PASS"}, L"XPS_PASS"},
      {{L"NT EMF 1.008", L"xps_pass"}, L"XPS_PASS"},
      {{L"raw"}, L"RAW"},
      // Neither offered, or the processor could not be asked: RAW, as ever.
      {{L"NT EMF 1.008", L"TEXT"}, L"RAW"},
      {{}, L"RAW"},
  };
  for (const Case& c : cases) EXPECT_EQ(rawDataType(c.offered), c.chosen) << c.offered.size();
}

}  // namespace
