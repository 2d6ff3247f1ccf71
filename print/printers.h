// The printing system as the print routines use it: the printer-file opener
// of line output (ports, spooler queues, plain files; the rules are in
// os/portable/printer_target.h) and the services the print dispatch asks (default
// printer, readiness, the graphic printer), all on os::PrintSystem.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "os/printer_device.h"
#include "os/portable/printer_target.h"
#include "os/printing.h"
#include "runtime/lineout.h"

class CoreRuntime;
class Runtime;

// The printer opener for LineOutput: ports and queues as os/portable/printer_target.h
// maps them, anything else a plain file.
std::unique_ptr<PrinterSink> openPrinterOutput(CoreRuntime& rt, const std::string& name, bool append, int& oscode);
// Installs it: rt.out.setOpener(&openPrinterOutput).
void installPrinterOutput(Runtime& rt);

// GETDEFAULTPRINTER: the default printer's queue, "" when there is none.
std::string GETDEFAULTPRINTER();
// The queue's own name for a name compared without letter case, or "".
std::string findPrinterQueue(const std::string& name);
// The queue exists, accepts jobs and is not stopped.
bool printerReady(const std::string& queue);

// What the print routines need of the printing system, so that tests can
// put their own in its place.
struct PrinterServices {
  std::function<std::string()> defaultPrinter;             // GETDEFAULTPRINTER
  std::function<bool(const std::string&)> ready;           // the readiness of a named printer
  std::function<std::unique_ptr<os::PrinterDevice>(const std::string&)> newDevice;  // graphic printer
};

// The real ones: the build's print system and its graphic printer.
PrinterServices systemPrinterServices();
