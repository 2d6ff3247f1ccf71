// The Windows spooler: its printers, their state, the default printer and
// raw documents.
#include "os/win32/print_spooler.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "os/win32/wide_text.h"

namespace os {
namespace {

using win32::narrow;
using win32::widen;

// The system's message for the last failed call, in the code page.
std::string lastMessage() {
  // Read before anything else, since a later system call may overwrite the thread's last error.
  const DWORD err = GetLastError();
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
  // third-from-last pointer, hence the cast; LocalFree must release it.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(err);
  if (text) LocalFree(text);
  // System messages end in a line break, which would split the caller's text.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

// A printer opened through the spooler, closed however the scope ends.
class PrinterHandle {
 public:
  explicit PrinterHandle(const std::string& name) {
    // OpenPrinterW takes a writable name, so it gets a local copy.
    std::wstring wide = widen(name);
    if (!OpenPrinterW(wide.data(), &h_, nullptr)) h_ = nullptr;
  }
  ~PrinterHandle() {
    if (h_) ClosePrinter(h_);
  }
  // A copy would close the same handle twice.
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// A printer's level-2 information (its server, print processor, status),
// or an empty buffer.
std::vector<BYTE> printerInfo2(HANDLE printer) {
  // The first call has no buffer and is meant to fail; it only reports the size. That size covers
  // the strings too: the structure's pointers lead into this same buffer, so they are valid only
  // while it lives.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return {};
  return buf;
}

// The data types the queue's print processor offers; none when it cannot
// be asked.
std::vector<std::wstring> offeredDataTypes(HANDLE printer) {
  const std::vector<BYTE> info = printerInfo2(printer);
  if (info.empty()) return {};
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  if (!p->pPrintProcessor) return {};
  // A connected printer's processor is asked on its server.
  std::wstring server = p->pServerName ? p->pServerName : L"";
  std::wstring processor = p->pPrintProcessor;
  // A null server means this machine.
  LPWSTR serverArg = server.empty() ? nullptr : server.data();
  DWORD needed = 0, count = 0;
  EnumPrintProcessorDatatypesW(serverArg, processor.data(), 1, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!EnumPrintProcessorDatatypesW(serverArg, processor.data(), 1, buf.data(), needed, &needed, &count)) return {};
  std::vector<std::wstring> types;
  const auto* t = reinterpret_cast<const DATATYPES_INFO_1W*>(buf.data());
  // The names are copied out because they lie in `buf`, which ends with this function.
  for (DWORD i = 0; i < count; ++i)
    if (t[i].pName) types.emplace_back(t[i].pName);
  return types;
}

// The names of the installed printers, local and connected.
std::vector<std::wstring> printerNames() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  // Level 4 gives little more than the names, which spares asking each connected printer's server.
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return {};
  std::vector<BYTE> buf(needed);
  if (!EnumPrintersW(flags, nullptr, 4, buf.data(), needed, &needed, &count)) return {};
  std::vector<std::wstring> names;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (info[i].pPrinterName) names.emplace_back(info[i].pPrinterName);
  return names;
}

}  // namespace

namespace spooler {

// Sends one document block by block: `next` fills the buffer and answers the byte count, 0 at the
// end, or a negative number on failure. Once the document has started, every path runs through
// both End calls.
bool spoolRaw(const std::string& queue, const std::string& title, const JobSource& next, std::string& error) {
  PrinterHandle printer(queue);
  if (!printer.get()) {
    error = lastMessage();
    return false;
  }
  std::wstring docName = widen(title);
  std::wstring dataType = rawDataType(offeredDataTypes(printer.get()));
  // The null in the middle is the output file: the job goes to the printer's own port.
  DOC_INFO_1W doc{docName.data(), nullptr, dataType.data()};
  if (StartDocPrinterW(printer.get(), 1, reinterpret_cast<BYTE*>(&doc)) == 0) {
    error = lastMessage();
    return false;
  }
  bool ok = StartPagePrinter(printer.get());
  std::vector<char> buf(kBlock);
  while (ok) {
    const int64_t n = next(buf.data(), buf.size());
    if (n < 0) {
      error = "the print data could not be read";
      ok = false;
      break;
    }
    if (n == 0) break;
    // A write may take only part of the block: if 600 of 1000 bytes are taken, the next call sends
    // 400 from offset 600. A success that wrote nothing counts as failure, or the loop would never
    // end.
    for (int64_t done = 0; ok && done < n;) {
      DWORD written = 0;
      ok = WritePrinter(printer.get(), buf.data() + done, DWORD(n - done), &written) && written > 0;
      done += written;
    }
  }
  // Must come before the End calls, which could replace the last error; a failure of `next` keeps
  // its own text.
  if (!ok && error.empty()) error = lastMessage();
  // A failed job is ended too, so the spooler drops it instead of keeping a
  // half document open.
  if (!EndPagePrinter(printer.get())) ok = false;
  // EndDocPrinter stands before `ok` so that it runs for a failed job too, without replacing the
  // first error.
  if (!EndDocPrinter(printer.get()) && ok) {
    error = lastMessage();
    ok = false;
  }
  return ok;
}

// Chooses XPS_PASS only where it is offered and RAW is not. An empty list, when the processor
// could not be asked, gives RAW.
std::wstring rawDataType(const std::vector<std::wstring>& offered) {
  auto isOffered = [&](const wchar_t* type) {
    return std::any_of(offered.begin(), offered.end(), [&](const std::wstring& t) {
      // The -1 marks `type` as null-terminated, and TRUE ignores case.
      return CompareStringOrdinal(t.c_str(), int(t.size()), type, -1, TRUE) == CSTR_EQUAL;
    });
  };
  if (!isOffered(L"RAW") && isOffered(L"XPS_PASS")) return L"XPS_PASS";
  return L"RAW";
}

// Matches without regard to case and answers the spooler's own spelling, or "" when no printer
// matches.
std::string findQueue(const std::string& name) {
  if (name.empty()) return "";
  const std::wstring wanted = widen(name);
  for (const std::wstring& n : printerNames())
    if (CompareStringOrdinal(n.c_str(), int(n.size()), wanted.c_str(), int(wanted.size()), TRUE) == CSTR_EQUAL)
      return narrow(n);
  return "";
}

std::string defaultPrinter() {
  wchar_t device[1024] = L"";
  GetProfileStringW(L"windows", L"device", L"", device, 1024);
  std::wstring entry = device;
  // The entry reads "name,driver,port": "Office,winspool,Ne00:" gives "Office". Without a comma
  // the whole entry is kept, so an unset default gives "".
  return narrow(entry.substr(0, entry.find(L',')));
}

bool ready(const std::string& queue) {
  if (queue.empty()) return false;
  PrinterHandle printer(queue);
  if (!printer.get()) return false;
  const std::vector<BYTE> buf = printerInfo2(printer.get());
  if (buf.empty()) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  // Busy states (printing, warming up, a full queue) still take jobs.
  const DWORD notReady = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                         PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_PENDING_DELETION;
  // Working offline by the user's choice is an attribute, separate from the status bits, so both
  // are tested.
  return (info->Status & notReady) == 0 && (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
}

}  // namespace spooler
}  // namespace os
