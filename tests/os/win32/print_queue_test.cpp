// The Windows print system on a real queue: the one print_probe_test.sh (in
// tests/e2e_win) sets up on a private CUPS server under Wine and names in
// MAPKOD_TEST_QUEUE; the script then checks what reached the queue's file.
// Without that queue these tests are skipped: the unit-test run has none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/printer_device.h"
#include "os/printing.h"
#include "tests/support/testing.h"

namespace {

std::string testQueue() {
  const char* q = std::getenv("MAPKOD_TEST_QUEUE");
  return q ? q : "";
}

#define NEED_QUEUE(queue) \
  if ((queue).empty()) GTEST_SKIP() << "no test queue (MAPKOD_TEST_QUEUE, set by tests/e2e_win/print_probe_test.sh)"

TEST(Win32PrintQueue, TheQueueIsFoundReadyAndTheDefault) {
  const std::string queue = testQueue();
  NEED_QUEUE(queue);
  os::PrintSystem& ps = os::defaultPrintSystem();
  EXPECT_EQ(ps.findQueue(queue), queue);
  EXPECT_EQ(ps.defaultPrinter(), queue);
  EXPECT_TRUE(ps.ready(queue));
}

// The bytes go as one RAW document when the printer file closes; the script
// compares them with what it gave in MAPKOD_TEST_RAW.
TEST(Win32PrintQueue, AQueueJobLeavesAsOneRawDocument) {
  const std::string queue = testQueue();
  NEED_QUEUE(queue);
  const char* path = std::getenv("MAPKOD_TEST_RAW");
  ASSERT_TRUE(path) << "MAPKOD_TEST_RAW names the bytes to send";
  const std::string bytes = readFile(path);
  ASSERT_FALSE(bytes.empty());
  int oscode = 0;
  auto job = os::defaultPrintSystem().openQueueJob(queue, "mapkod raw", oscode);
  ASSERT_TRUE(job) << oscode;
  EXPECT_TRUE(job->write(bytes.substr(0, 10)));
  EXPECT_TRUE(job->write(bytes.substr(10)));
  EXPECT_TRUE(job->close());
}

// One page drawn through GDI by the program's own printer device; the
// script checks that one PostScript page with the text came out.
TEST(Win32PrintQueue, TheGraphicPrinterDrawsOnePage) {
  const std::string queue = testQueue();
  NEED_QUEUE(queue);
  auto device = os::defaultPrintSystem().newDevice(queue);
  ASSERT_TRUE(device->Create());
  ASSERT_TRUE(device->StartDoc("mapkod gdi"));
  device->TextOut("Zdublowane");
  device->EndDoc();
  device->Destroy();
}

}  // namespace
