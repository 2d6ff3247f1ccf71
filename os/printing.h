// The printing system: the spooler's queues, the printer ports and the
// graphic printer, as the print routines reach them.
//
// What a printer-file name means (a port, a queue or a plain file) is decided
// once, portably, in os/portable/printer_target.h; this interface only carries out
// what that mapping chose. On POSIX the spooler is CUPS and the graphic
// printer draws PDF pages with cairo; on Windows they are the spooler (RAW
// jobs) and GDI.
//
// Errors: DOS-style codes from os/oscodes.h where a call can fail without a
// message of its own; the spooler's message where it gives one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "os/printer_device.h"

namespace os {

// Bytes on their way to a printer.
class PrinterOutput {
 public:
  PrinterOutput() = default;
  // Closes as close() does, the result then lost.
  virtual ~PrinterOutput() = default;
  PrinterOutput(const PrinterOutput&) = delete;
  PrinterOutput& operator=(const PrinterOutput&) = delete;

  // Passes all the bytes on (for a queue: adds them to the job); false when
  // they could not all be taken.
  virtual bool write(std::string_view bytes) = 0;
  // Ends the output: a port is closed, a queue's job is handed over whole.
  // Answers success; later calls answer true and do nothing.
  virtual bool close() = 0;
};

class PrintSystem {
 public:
  virtual ~PrintSystem() = default;

  // The queue's own name for `name` compared without letter case; "" when
  // there is no such queue or no spooler to ask. Asks afresh at every call.
  virtual std::string findQueue(const std::string& name) = 0;
  // The default printer's queue name (the user's choice before the
  // system's); "" when there is none.
  virtual std::string defaultPrinter() = 0;
  // The queue exists, accepts jobs and is not stopped.
  virtual bool ready(const std::string& queue) = 0;

  // Opens a port's device (as portDevice() names it) for writing, straight
  // through. nullptr with `oscode` set when it cannot be opened.
  virtual std::unique_ptr<PrinterOutput> openPort(const std::string& device, int& oscode) = 0;
  // Starts a raw job on a queue. The bytes are kept aside and leave as one
  // job, titled `title`, when the output is closed, so a print is never split
  // into several jobs nor mixed with another program's. nullptr with
  // `oscode` set when the job cannot even be prepared.
  virtual std::unique_ptr<PrinterOutput> openQueueJob(const std::string& queue, const std::string& title,
                                                      int& oscode) = 0;
  // The graphic printer for a queue ("" means the default printer). The
  // device is not opened yet: its Create() does that and fails when there is
  // no such printer.
  virtual std::unique_ptr<PrinterDevice> newDevice(const std::string& printerName) = 0;
};

// The build's own printing system. It lives as long as the program.
PrintSystem& defaultPrintSystem();

// The device through which a port is written: `parallel` LPT1..LPT6 or
// serial COM1..COM4, `number` counting from 1 ("/dev/lp0" for LPT1 on Linux,
// "LPT1" on Windows).
std::string portDevice(bool parallel, int number);

}  // namespace os
