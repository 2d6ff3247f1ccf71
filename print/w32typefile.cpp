// The graphic printer path: reads the report in chunks and turns each chunk
// into text lines and pages on the printer object.
//
// Page geometry (device units): lines are one line height (1/6 inch) apart
// whatever the font size; the first line's bottom edge lies on the top
// margin; a line break starts a new page when fewer than two line heights
// remain above the bottom margin (page height - 2 x top margin); a form feed
// starts a new page unless it is among the file's last 8 bytes.
#include "print/w32typefile.h"

#include <algorithm>

#include "console/alert.h"
#include "core/files.h"
#include "print/typefile.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"

namespace {

constexpr unsigned char kBS = 8, kFF = 12, kCR = 13, kLF = 10, kESC = 27;
constexpr const char* kDocName = "Win32Prn(Doc name in Printer Properties)";
// Device units per margin character, whatever the resolution.
constexpr int kMarginUnit = 12;

// The scan stops this close to the end of a full chunk; the next chunk
// starts where the scan stopped, so no sequence, overstrike pair or line
// break is ever cut at a chunk border, and no byte is printed twice.
constexpr int64_t kBorder = 10;

bool nearBorder(const W32Print& p) { return p.nact + kBorder >= kW32Chunk; }

// Moves the file back so that the next chunk starts with the first byte not
// yet scanned.
void rereadFromScan(W32Print& p) {
  const int64_t unread = int64_t(p.stream.size()) - p.nact + 1;
  if (unread > 0) p.rt.files.seek(p.handle, -unread, FS_RELATIVE);
}

void lineBreak(W32Print& p) {
  os::PrinterDevice& prn = p.printer;
  if (prn.bottomMargin - (prn.posY + prn.lineHeight) < prn.lineHeight) {
    SAVEFONT(p);
    prn.NewPage();
    RESTFONT(p);
  } else {
    prn.NewLine();
  }
}

}  // namespace

void OUTPRINTER(W32Print& p, int64_t from, int64_t to) {
  std::string text;
  from = std::max<int64_t>(from, 1);
  to = std::min<int64_t>(to, int64_t(p.stream.size()));
  if (to >= from) {
    text = p.stream.substr(size_t(from - 1), size_t(to - from + 1));
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  p.printer.TextOut(text);
}

namespace {

// Passes over the lines before `first`. False when the chunk came near its
// border first: it is read again from the scan position.
bool passLinesBefore(W32Print& p, long first, int64_t len) {
  while (p.nline < first && p.nact <= len) {
    if (len == kW32Chunk && nearBorder(p)) {
      rereadFromScan(p);
      return false;
    }
    if (p.at(p.nact) == kCR) {
      ++p.nline;
      ++p.nact;  // its LF
    }
    ++p.nact;
    if (p.nline == first) {
      p.segment = p.nact;
      break;
    }
  }
  return true;
}

// Acts on the byte at the scan position: a line end, a form feed, an
// escape sequence or an overstrike end the text before them. False past
// line `last`.
bool takeByte(W32Print& p, long last, int64_t len) {
  const unsigned char b = p.at(p.nact);
  if (b == kCR) {
    OUTPRINTER(p, p.segment, p.nact - 1);
    ++p.nline;
    if (p.nline > last) return false;
    lineBreak(p);
    if (p.at(p.nact + 1) == kLF) ++p.nact;
    p.segment = p.nact + 1;
  } else if (b == kFF) {
    OUTPRINTER(p, p.segment, p.nact - 1);
    if (len - p.nact > 7) {
      SAVEFONT(p);
      p.printer.NewPage();
      RESTFONT(p);
    }
    // The byte after the form feed is taken as text, unexamined: the line
    // break that usually follows a form feed neither breaks nor counts.
    ++p.nact;
    p.segment = p.nact;
  } else if (b == kESC) {
    OUTPRINTER(p, p.segment, p.nact - 1);
    p.acode = EscCode{};
    const int64_t terminator = ESCREAD(p);
    if (ESCDECODE(p)) {
      p.nact = terminator;
      p.segment = terminator + 1;
    } else {
      // Not known: the escape byte prints as a blank, the rest as text.
      p.segment = p.nact;
    }
  } else if (b == kBS) {
    OUTPRINTER(p, p.segment, p.nact - 2);
    std::string pair = POLSKIE(p.at(p.nact - 1), p.at(p.nact + 1));
    for (char& c : pair)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    p.printer.TextOut(pair);
    ++p.nact;  // the mark
    p.segment = p.nact + 1;
  }
  return true;
}

}  // namespace

bool PARSESTREAM(W32Print& p, long first, long last) {
  const int64_t len = int64_t(p.stream.size());
  p.segment = 1;
  p.nact = 1;

  // A line range is always printed condensed.
  if (first > 0) {
    p.printer.landscape = false;
    p.printer.SetFont({}, {}, 20.0);
    p.printer.Bold(0);
  }
  if (!passLinesBefore(p, first, len)) return true;

  while (p.nact <= len) {
    if (!takeByte(p, last, len)) return false;
    ++p.nact;
    if (len == kW32Chunk && nearBorder(p)) {
      // The last byte scanned may be the letter of an overstrike pair whose
      // backspace comes next: when it is still unprinted text, it is read
      // again with the rest.
      if (p.segment < p.nact) --p.nact;
      rereadFromScan(p);
      break;
    }
  }
  if (p.nline >= first) OUTPRINTER(p, p.segment, p.nact - 1);
  return true;
}

void W32TYPEFILE(Runtime& rt, const Value& fileName, const std::string& printerName, int margin,
                 long first, long last, const PrinterFactory& newDevice) {
  Proc proc(rt, "W32TYPEFILE");
  proc.at(__LINE__);
  FileHandle handle(rt.files, openTypeFile(rt, fileName));
  if (!handle.ok()) return;

  std::unique_ptr<os::PrinterDevice> printer = newDevice(printerName);
  printer->landscape = false;
  printer->formType = 9;
  printer->copies = 1;
  if (!printer->Create()) {
    consoleAlert(rt, {"Cannot Create Printer"}, {"Ok"});
    return;
  }
  if (printer->topMargin < 100) printer->topMargin += printer->CharHeight();
  if (!printer->StartDoc(kDocName)) {
    consoleAlert(rt, {"StartDoc() failed"}, {"Ok"});
    printer->Destroy();
    return;
  }
  printer->bottomMargin = printer->pageHeight - 2 * printer->topMargin;
  printer->leftMargin += kMarginUnit * std::max(margin, 0);
  // The first page was begun at the old left margin; its first line moves
  // with the margin like every other.
  printer->posX = printer->leftMargin;
  printer->SetPen(0, 1, 0);

  W32Print p{rt, *printer, handle.get()};
  std::string buffer(size_t(kW32Chunk), ' ');
  for (;;) {
    const int64_t n = rt.files.read(handle.get(), buffer.data(), kW32Chunk);
    if (n <= 0) break;
    p.stream.assign(buffer.data(), size_t(n));
    if (!PARSESTREAM(p, first, last)) break;
    rt.checkBreak();
  }
  // The spooler may still refuse the whole document (a queue that takes no
  // jobs); the user would otherwise wait for a print that never comes.
  if (!printer->Destroy()) consoleAlert(rt, {"Drukarka nie przyjela wydruku", printer->refusal()}, {"Ok"});
}
