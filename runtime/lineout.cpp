/*
 * Sends text to the screen and to a buffered printer file, whichever settings are on. QOUT and
 * QQOUT join their arguments and meet in write(), which polls for a user break before any output;
 * toPrinter() then splits the bytes into lines to place the left margin. The printer side shares
 * the sink, the column and the lost flag: the first failure sets the flag and is reported, and
 * later bytes are dropped until another file is opened.
 */
#include "runtime/lineout.h"

#include "console/console_runtime.h"
#include "core/text.h"

namespace {

// A printer file that is a plain file. The handle stays in the file service,
// so sharing rules apply to it like to every other open.
class FileSink : public PrinterSink {
 public:
  FileSink(Files& files, int h) : files_(files), h_(h) {}
  ~FileSink() override { close(); }
  bool write(std::string_view bytes) override {
    if (h_ < 0) return false;
    // Buffered: a report is many small writes.
    buf_.append(bytes);
    // The bytes are added before the size is tested, so 65,530 held plus 10 new go out as one
    // write of 65,540. A false answer may therefore concern earlier text too.
    if (buf_.size() >= 64 * 1024) return drain();
    return true;
  }
  bool close() override {
    if (h_ < 0) return true;
    bool ok = drain();
    // The handle is closed even when the last drain failed, but the drain's error code is kept,
    // being the earlier cause.
    if (FileStatus st = files_.close(h_); !st) {
      if (ok) error_ = st.code();
      ok = false;
    }
    // Marks the sink closed, so the destructor's close() after an explicit one does nothing and
    // answers true.
    h_ = -1;
    return ok;
  }
  int error() const override { return error_; }

 private:
  bool drain() {
    if (buf_.empty()) return true;
    int64_t n = files_.write(h_, buf_.data(), int64_t(buf_.size()));
    bool ok = n == int64_t(buf_.size());
    // A write that stopped short without a code of its own is a full disk.
    if (!ok) error_ = n >= 0 && files_.error() == 0 ? os::OS_NO_SPACE : files_.error();
    // Emptied on failure too; otherwise close() would write the same bytes again, possibly
    // repeating a part that had reached the file.
    buf_.clear();
    return ok;
  }
  Files& files_;
  int h_;
  std::string buf_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<PrinterSink> openPlainPrinterFile(CoreRuntime& rt, const std::string& name, bool append,
                                                  int& oscode) {
  std::string fname = name;
  size_t slash = fname.find_last_of("\\/");
  size_t dot = fname.find_last_of('.');
  // A dot counts as an extension only after the last slash: "out.d\list" becomes "out.d\list.prn",
  // while "out\list.txt" stays as it is.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) fname += ".prn";
  Opened file;
  if (append) {
    file = rt.files.open(fname, FO_READWRITE | FO_EXCLUSIVE);
    if (file) rt.files.seek(file.handle, 0, FS_END);
  }
  if (!file) file = rt.files.create(fname);
  if (!file) {
    oscode = file.code;
    return nullptr;
  }
  return std::make_unique<FileSink>(rt.files, file.handle);
}

LineOutput::LineOutput() : opener_(&openPlainPrinterFile) {}
LineOutput::~LineOutput() {
  if (sink_) sink_->close();
}

namespace {
std::string joinArgs(const std::vector<Value>& args) {
  std::string s;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ' ';
    s += outputText(args[i]);
  }
  return s;
}
}  // namespace

void LineOutput::toPrinter(ConsoleRuntime& rt, std::string_view bytes) {
  if (!sink_ || lost_ || bytes.empty()) return;
  int margin = int(rt.settings.number(SET_MARGIN));
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
    std::string_view piece = bytes.substr(start, end - start);
    // The margin goes ahead of a line's first text, never ahead of a bare line break.
    bool ok = true;
    // With margin 5, "\r\nab" is sent as "\r\n" without a margin, then five blanks and "ab". pcol_
    // is then 2: it counts the bytes since the last line feed, without the margin, and only its
    // being zero matters here.
    if (pcol_ == 0 && margin > 0 && piece[0] != '\r' && piece[0] != '\n')
      ok = sink_->write(std::string(size_t(margin), ' '));
    if (ok) ok = sink_->write(piece);
    if (!ok) {
      lose(rt, sink_->error());
      return;
    }
    if (nl != std::string_view::npos) {
      pcol_ = 0;
    } else {
      pcol_ += int(piece.size());
    }
    start = end;
  }
}

void LineOutput::write(ConsoleRuntime& rt, std::string_view bytes) {
  rt.checkBreak();
  if (rt.settings.on(SET_CONSOLE)) rt.screen.teletype(bytes);
  if (rt.settings.on(SET_PRINTER)) toPrinter(rt, bytes);
}

void LineOutput::qout(ConsoleRuntime& rt, const std::vector<Value>& args) {
  write(rt, "\r\n" + joinArgs(args));
}

void LineOutput::qqout(ConsoleRuntime& rt, const std::vector<Value>& args) {
  std::string s = joinArgs(args);
  // Nothing to print, but a loop of empty QQOUT calls must still notice a user break.
  if (s.empty()) {
    rt.checkBreak();
    return;
  }
  write(rt, s);
}

bool LineOutput::setPrinterFile(ConsoleRuntime& rt, const std::string& name, bool append) {
  closePrinter(rt);
  if (ALLTRIM(name).empty()) return false;
  for (;;) {
    int oscode = 0;
    // Retry comes back here with the same name; the previous file is already closed, so giving up
    // leaves no printer file open.
    sink_ = opener_(rt, name, append, oscode);
    if (sink_) {
      name_ = name;
      pcol_ = 0;
      lost_ = false;
      return true;
    }
    if (rt.raise({.subsystem = "BASE", .gencode = EG_CREATE, .subcode = 2014, .filename = name, .oscode = oscode,
                  .canRetry = true, .canDefault = true}) != ErrorAction::Retry)
      return false;
  }
}

void LineOutput::lose(ConsoleRuntime& rt, int oscode) {
  if (lost_) return;
  // Set before raising, because answering Quit sends the error text through this same object;
  // toPrinter() then skips the failed file instead of failing again.
  lost_ = true;
  rt.raise(fileWriteError(name_, oscode));
}

bool LineOutput::closePrinter(ConsoleRuntime& rt) {
  if (!sink_) return true;
  // The sink leaves before the report, so that a report ending the program
  // finds the printer file closed.
  std::unique_ptr<PrinterSink> sink = std::move(sink_);
  pcol_ = 0;
  // A close that succeeds still answers false when an earlier write was lost.
  if (sink->close()) return !lost_;
  lose(rt, sink->error());
  return false;
}

void LineOutput::closePrinterWithheld(ConsoleRuntime& rt) noexcept {
  // The function is noexcept, so an exception leaving it would terminate the program; whatever
  // closing throws stops here.
  try {
    WithheldReports withheld(rt);
    closePrinter(rt);
  } catch (...) {
  }
}
