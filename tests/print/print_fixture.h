// What the printing tests share: a runtime on the headless terminal in a
// fresh directory, printing procedures registered on a recording printer and
// a default printer the test decides, and the printed page read back as lines.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/headless_terminal.h"
#include "print/printers.h"
#include "print/register_print.h"
#include "runtime/runtime.h"
#include "tests/support/printer_device_recording.h"
#include "tests/support/script_terminal.h"
#include "tests/support/testing.h"

// One printed line: the texts drawn at one vertical position of one page.
struct PrintedLine {
  int page = 0;
  int y = 0;
  int x = 0;  // where its first text starts
  std::string text;
  bool operator==(const PrintedLine&) const = default;
};

inline std::vector<PrintedLine> printedLines(const PrintRecord& record) {
  std::vector<PrintedLine> lines;
  int page = 0;
  for (const auto& e : record.events) {
    if (e.kind == PrintEvent::BeginPage) ++page;
    if (e.kind != PrintEvent::Text || e.text.empty()) continue;
    if (lines.empty() || lines.back().page != page || lines.back().y != e.y) {
      lines.push_back({page, e.y, e.x, ""});
    }
    lines.back().text += e.text;
  }
  return lines;
}

inline std::vector<std::string> printedTexts(const PrintRecord& record) {
  std::vector<std::string> out;
  for (const auto& l : printedLines(record)) out.push_back(l.text);
  return out;
}

inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The printer file of these tests is a plain file ("LPT1" becomes
// "LPT1.prn"). Windows keeps device names with any extension for the
// devices, so there this opener writes such a name as an ordinary file,
// where TempDir reads it back; other names take the plain opener.
class TestPrinterFile final : public PrinterSink {
 public:
  TestPrinterFile(const std::string& name, bool append)
      : out_(fileSystemPath(name), std::ios::binary | (append ? std::ios::app : std::ios::trunc)) {}
  bool ok() const { return bool(out_); }
  bool write(std::string_view bytes) override { return bool(out_.write(bytes.data(), std::streamsize(bytes.size()))); }
  bool close() override {
    out_.close();
    return !out_.fail();
  }

 private:
  std::ofstream out_;
};

inline std::unique_ptr<PrinterSink> openTestPrinterFile(CoreRuntime& rt, const std::string& name, bool append,
                                                        int& oscode) {
  if (!isDeviceName(name)) return openPlainPrinterFile(rt, name, append, oscode);
  const bool hasExtension = name.find('.') != std::string::npos;
  auto sink = std::make_unique<TestPrinterFile>(hasExtension ? name : name + ".prn", append);
  if (sink->ok()) return sink;
  oscode = os::OS_ACCESS_DENIED;
  return nullptr;
}

class PrintFixture : public ::testing::Test {
 protected:
  PrintFixture() {
    rt.out.setOpener(&openTestPrinterFile);
    errors = &recordErrors(rt);
    rt.memvars.declarePublic("M_DRUKARKA", Value(""));
    rt.memvars.declarePublic("M_LPT", Value("LPT1"));
    registerPrintProcs(rt, services());
  }

  ScriptTerminal& term() { return static_cast<ScriptTerminal&>(rt.terminal()); }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) term().pushKey(k);
  }

  // The printing services of the test: the default printer and its
  // readiness as the test sets them, the recording printer device.
  PrinterServices services() {
    PrinterServices s;
    s.defaultPrinter = [this] { return defaultPrinter; };
    s.ready = [this](const std::string& name) {
      ++readinessAsked;
      return name == defaultPrinter && printerIsReady;
    };
    s.newDevice = [this](const std::string& name) -> std::unique_ptr<os::PrinterDevice> {
      devicesMade.push_back(name);
      auto device = std::make_unique<RecordingPrinterDevice>(name, record, RecordingPrinterDevice::defaultCaps(),
                                                            deviceOpens);
      device->refuseDocument = documentRefusal;
      return device;
    };
    return s;
  }

  TempDir dir;
  // Pictures of the screen whenever a key is awaited (alerts).
  Runtime rt{std::make_unique<ScriptTerminal>()};
  RecordingErrors* errors = nullptr;
  std::shared_ptr<PrintRecord> record = std::make_shared<PrintRecord>();
  std::string defaultPrinter;
  bool printerIsReady = false;
  bool deviceOpens = true;
  std::string documentRefusal;  // the spooler's reason to refuse the document, "" takes it
  int readinessAsked = 0;
  std::vector<std::string> devicesMade;
};
