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
  // False when the bytes (or bytes buffered before them) could not be
  // written; they are lost.
  virtual bool write(std::string_view bytes) = 0;
  // Finishes the output (for a queue: sends the job). Answers success.
  virtual bool close() = 0;
  // The OS code of the last failure, 0 when none is known.
  virtual int error() const { return 0; }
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
  // The owner closes the printer file first (closePrinterWithheld); what is
  // still open here is closed without a word.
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
  // True when output meant for the printer file open now, or closed last,
  // was lost: a write or the close failed (reported once, BASE/2016 "Write
  // error" with default; after Default the rest of that file's output is
  // dropped). Opening the next printer file clears it.
  bool printerOutputLost() const { return lost_; }

  void setOpener(PrinterOpener o) { opener_ = o; }

  // Closes the printer file, reporting a failure; answers success.
  bool closePrinter(ConsoleRuntime& rt);
  // The same where nobody can be asked (destructors, the very end): a
  // failure is only logged to error.log.
  void closePrinterWithheld(ConsoleRuntime& rt) noexcept;

 private:
  void toPrinter(ConsoleRuntime& rt, std::string_view bytes);
  // Reports the first loss of output of the open printer file.
  void lose(ConsoleRuntime& rt, int oscode);
  std::unique_ptr<PrinterSink> sink_;
  std::string name_;  // of the open printer file, as set
  PrinterOpener opener_;
  int pcol_ = 0;
  bool lost_ = false;
};
