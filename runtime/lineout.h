// Line output: QOUT writes CR LF and then its arguments, QQOUT only its
// arguments; arguments become text and are separated by one blank. Output goes
// to every channel that is on: the screen (setting 17) and the printer file
// (setting 23, destination setting 24, left margin setting 25).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

class ConsoleRuntime;
class CoreRuntime;

// Where printer-file bytes go: a plain file here; ports and printer queues
// plug in from the printing layer (print/printers.h).
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Finishes the output (for a queue: sends the job). Answers success.
  virtual bool close() = 0;
};

// Opens the sink for a printer-file name; nullptr with `oscode` set on failure.
// The default opener writes plain files (".prn" added without an extension).
using PrinterOpener = std::unique_ptr<PrinterSink> (*)(CoreRuntime& rt, const std::string& name,
                                                      bool append, int& oscode);

// The default opener: the name as a plain file, created anew (or appended to),
// ".prn" added when the name has no extension. Other openers fall back on it.
std::unique_ptr<PrinterSink> openPlainPrinterFile(CoreRuntime& rt, const std::string& name, bool append,
                                                  int& oscode);

class LineOutput {
 public:
  LineOutput();
  ~LineOutput();

  void qout(ConsoleRuntime& rt, const std::vector<Value>& args);
  void qqout(ConsoleRuntime& rt, const std::vector<Value>& args);
  // Raw bytes to the channels that are on, as QQOUT does with one text.
  void write(ConsoleRuntime& rt, std::string_view bytes);

  // Setting 24: closes the current printer file and opens `name` (none for "").
  // A file that cannot be opened raises BASE/2014 "Create error" with retry
  // and default; answers whether a file is now open.
  bool setPrinterFile(ConsoleRuntime& rt, const std::string& name, bool append);
  bool printerOpen() const { return sink_ != nullptr; }
  // Column of the printer channel since its last line break (PCOL).
  int printerCol() const { return pcol_; }

  void setOpener(PrinterOpener o) { opener_ = o; }

  // Closes the printer file (program end).
  void closePrinter();

 private:
  void toPrinter(ConsoleRuntime& rt, std::string_view bytes);
  std::unique_ptr<PrinterSink> sink_;
  PrinterOpener opener_;
  int pcol_ = 0;
};
