// Printers on Linux: where printer-file bytes go, the CUPS queues behind the
// default printer and the readiness test, and the graphic printer device.
//
// Printer-file names (setting 24):
//   begins with "lpt1".."lpt6"  -> /dev/lp0../dev/lp5, written directly
//   begins with "com1".."com4"  -> /dev/ttyS0../dev/ttyS3, written directly
//   name of a CUPS queue (any letter case) -> collected in a temporary file
//                                   and sent as one raw job when closed
//   anything else               -> a plain file, ".prn" added without extension
//
// libcups finds its server as usual (CUPS_SERVER, client.conf, the local
// socket); nothing here names one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/lineout.h"
#include "os/printer_device.h"

class Runtime;

// Where a printer-file name sends its bytes.
struct PrinterTarget {
  enum Kind { Device, Queue, File };
  Kind kind = File;
  std::string path;  // Device: the device file; Queue: the queue's own name; File: the name
};

// The mapping above. `findQueue` answers the queue's own name for a name
// (letter case ignored) or "" when there is no such queue; it is asked only
// for names that are not ports and that a queue name may take.
PrinterTarget printerTarget(const std::string& name,
                            const std::function<std::string(const std::string&)>& findQueue);

// The printer opener for LineOutput: ports, queues and files as above.
std::unique_ptr<PrinterSink> openPrinterOutput(Runtime& rt, const std::string& name, bool append,
                                               int& oscode);
// Installs it: rt.out.setOpener(&openPrinterOutput).
void installPrinterOutput(Runtime& rt);

// CUPS. Each call asks the server afresh.
// The queue's own name for a name compared without letter case, or "".
std::string findPrinterQueue(const std::string& name);
// The default destination's name, "" when there is none (or no server).
std::string GETDEFAULTPRINTER();
// The queue exists, accepts jobs and is not stopped.
bool printerReady(const std::string& queue);
// Sends a file as one job in the given document format
// ("application/vnd.cups-raw", "application/pdf"), in blocks of 32768 bytes.
// False, with the server's message in `error`, when the job was not taken.
bool submitPrintJob(const std::string& queue, const std::string& path, const std::string& title,
                    const std::string& format, std::string& error);

// What the print routines need of the printing system, so that tests can
// put their own in its place.
struct PrinterServices {
  std::function<std::string()> defaultPrinter;             // GETDEFAULTPRINTER
  std::function<bool(const std::string&)> ready;           // the readiness of a named printer
  std::function<std::unique_ptr<PrinterDevice>(const std::string&)> newDevice;  // graphic printer
};

// The real ones: CUPS and the cairo PDF device.
PrinterServices cupsPrinterServices();
