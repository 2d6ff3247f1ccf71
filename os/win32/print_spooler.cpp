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
  const DWORD err = GetLastError();
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(err);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

// A printer opened through the spooler, closed however the scope ends.
class PrinterHandle {
 public:
  explicit PrinterHandle(const std::string& name) {
    std::wstring wide = widen(name);
    if (!OpenPrinterW(wide.data(), &h_, nullptr)) h_ = nullptr;
  }
  ~PrinterHandle() {
    if (h_) ClosePrinter(h_);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// The names of the installed printers, local and connected.
std::vector<std::wstring> printerNames() {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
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

bool spoolRaw(const std::string& queue, const std::string& title, const JobSource& next, std::string& error) {
  PrinterHandle printer(queue);
  if (!printer.get()) {
    error = lastMessage();
    return false;
  }
  std::wstring docName = widen(title);
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W doc{docName.data(), nullptr, dataType};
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
    for (int64_t done = 0; ok && done < n;) {
      DWORD written = 0;
      ok = WritePrinter(printer.get(), buf.data() + done, DWORD(n - done), &written) && written > 0;
      done += written;
    }
  }
  if (!ok && error.empty()) error = lastMessage();
  // A failed job is ended too, so the spooler drops it instead of keeping a
  // half document open.
  if (!EndPagePrinter(printer.get())) ok = false;
  if (!EndDocPrinter(printer.get()) && ok) {
    error = lastMessage();
    ok = false;
  }
  return ok;
}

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
  return narrow(entry.substr(0, entry.find(L',')));
}

bool ready(const std::string& queue) {
  if (queue.empty()) return false;
  PrinterHandle printer(queue);
  if (!printer.get()) return false;
  DWORD needed = 0;
  GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer.get(), 2, buf.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  // Busy states (printing, warming up, a full queue) still take jobs.
  const DWORD notReady = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                         PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_PENDING_DELETION;
  return (info->Status & notReady) == 0 && (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
}

bool submitFile(const std::string& queue, const std::string& path, const std::string& title, JobFormat format,
                std::string& error) {
  // A PDF goes as it is, too: the printers this is asked of take PDF
  // themselves, and the spooler has no PDF interpreter to put between.
  (void)format;
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = lastMessage();
    return false;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  int64_t left = size.QuadPart;
  // A raw print ends where its data ends: a DOS end-of-file mark (byte 26)
  // as the very last byte is not sent to the printer.
  if (left > 0) {
    char last = 0;
    DWORD got = 0;
    OVERLAPPED ov{};
    ov.Offset = DWORD(uint64_t(left - 1) & 0xFFFFFFFFu);
    ov.OffsetHigh = DWORD(uint64_t(left - 1) >> 32);
    if (ReadFile(file, &last, 1, &got, &ov) && got == 1 && last == kEndOfFile) --left;
    LARGE_INTEGER start{};
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  }
  const bool ok = spoolRaw(queue, title, [&](char* buf, size_t capacity) -> int64_t {
    if (left <= 0) return 0;
    DWORD got = 0;
    if (!ReadFile(file, buf, DWORD(std::min<int64_t>(left, int64_t(capacity))), &got, nullptr) || got == 0)
      return -1;
    left -= got;
    return got;
  }, error);
  CloseHandle(file);
  return ok;
}

}  // namespace spooler
}  // namespace os
