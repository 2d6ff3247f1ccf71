/*
 * Connects line output and the print dispatch to the operating system's print system. A
 * printer-file name is first sorted into port, queue or plain file, and the matching output comes
 * back behind the one PrinterSink interface. The remaining functions pass questions straight to
 * the same default print system, singly or bundled as PrinterServices.
 */
#include "print/printers.h"

#include "runtime/runtime.h"

namespace {

// Line output's printer sink on an output of the print system.
class SystemSink final : public PrinterSink {
 public:
  explicit SystemSink(std::unique_ptr<os::PrinterOutput> out) : out_(std::move(out)) {}
  bool write(std::string_view bytes) override { return out_->write(bytes); }
  bool close() override { return out_->close(); }

 private:
  std::unique_ptr<os::PrinterOutput> out_;
};

// A failed open stays a null pointer, so the caller can tell it from a working sink, and
// SystemSink can use its output without testing it.
std::unique_ptr<PrinterSink> wrap(std::unique_ptr<os::PrinterOutput> out) {
  if (!out) return nullptr;
  return std::make_unique<SystemSink>(std::move(out));
}

}  // namespace

std::unique_ptr<PrinterSink> openPrinterOutput(CoreRuntime& rt, const std::string& name, bool append, int& oscode) {
  os::PrintSystem& printers = os::defaultPrintSystem();
  os::PrinterTarget t = os::printerTarget(name, [&](const std::string& n) { return printers.findQueue(n); });
  switch (t.kind) {
    case os::PrinterTarget::Device:
      return wrap(printers.openPort(t.path, oscode));
    case os::PrinterTarget::Queue:
      return wrap(printers.openQueueJob(t.path, "mapkod", oscode));
    case os::PrinterTarget::File:
      break;
  }
  // Reached only for plain files, the one kind of target for which the append flag matters.
  return openPlainPrinterFile(rt, name, append, oscode);
}

void installPrinterOutput(Runtime& rt) { rt.out.setOpener(&openPrinterOutput); }

std::string GETDEFAULTPRINTER() { return os::defaultPrintSystem().defaultPrinter(); }

std::string findPrinterQueue(const std::string& name) { return os::defaultPrintSystem().findQueue(name); }

bool printerReady(const std::string& queue) { return os::defaultPrintSystem().ready(queue); }

PrinterServices systemPrinterServices() {
  PrinterServices s;
  // Each service looks the print system up when it is called and captures nothing, so the bundle
  // can be copied and kept freely.
  s.defaultPrinter = [] { return os::defaultPrintSystem().defaultPrinter(); };
  s.ready = [](const std::string& name) { return os::defaultPrintSystem().ready(name); };
  s.newDevice = [](const std::string& name) { return os::defaultPrintSystem().newDevice(name); };
  return s;
}
