// The Windows print system: the spooler's printers, the ports as devices and
// the GDI graphic printer.
#include "os/win32/print_system_win32.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "os/win32/printer_device_gdi.h"
#include "os/win32/wide_text.h"
#include "os/win32/win32_errors.h"

namespace os {
namespace {

using win32::narrow;
using win32::widen;

constexpr size_t kBlock = 32768;
constexpr char kEndOfFile = 26;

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

// Fills the buffer with the job's next bytes: how many, 0 at the end, -1 when
// the source failed.
using JobSource = std::function<int64_t(char* buf, size_t capacity)>;

// One spooler document of data type "RAW" with the bytes of `next`.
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

// A port written straight through its device.
class PortOutput final : public PrinterOutput {
 public:
  explicit PortOutput(HANDLE h) : h_(h) {}
  ~PortOutput() override { close(); }
  bool write(std::string_view bytes) override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    for (size_t done = 0; done < bytes.size();) {
      DWORD n = 0;
      if (!WriteFile(h_, bytes.data() + done, DWORD(std::min<size_t>(bytes.size() - done, kBlock)), &n, nullptr) ||
          n == 0)
        return false;
      done += n;
    }
    return true;
  }
  bool close() override {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    const bool ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// A spooler queue: the bytes are kept until the printer file closes and then
// leave as one RAW document, so a print is never split into several jobs nor
// mixed with another program's.
class QueueOutput final : public PrinterOutput {
 public:
  QueueOutput(std::string queue, std::string title) : queue_(std::move(queue)), title_(std::move(title)) {}
  ~QueueOutput() override { close(); }
  bool write(std::string_view bytes) override {
    if (closed_) return false;
    data_.append(bytes);
    return true;
  }
  bool close() override {
    if (closed_) return true;
    closed_ = true;
    if (!data_.empty() && data_.back() == kEndOfFile) data_.pop_back();
    size_t at = 0;
    std::string error;
    return spoolRaw(queue_, title_, [&](char* buf, size_t capacity) {
      const size_t n = std::min(capacity, data_.size() - at);
      std::copy_n(data_.data() + at, n, buf);
      at += n;
      return int64_t(n);
    }, error);
  }

 private:
  std::string queue_, title_, data_;
  bool closed_ = false;
};

class Win32PrintSystem final : public PrintSystem {
 public:
  std::string findQueue(const std::string& name) override { return spooler::findQueue(name); }
  std::string defaultPrinter() override { return spooler::defaultPrinter(); }
  bool ready(const std::string& queue) override { return spooler::ready(queue); }

  std::unique_ptr<PrinterOutput> openPort(const std::string& device, int& oscode) override {
    HANDLE h = CreateFileW(widen(device).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      oscode = win32::lastDosCode();
      return nullptr;
    }
    return std::make_unique<PortOutput>(h);
  }

  std::unique_ptr<PrinterOutput> openQueueJob(const std::string& queue, const std::string& title, int&) override {
    return std::make_unique<QueueOutput>(queue, title);
  }

  bool submitFile(const std::string& queue, const std::string& path, const std::string& title, JobFormat format,
                  std::string& error) override {
    return spooler::submitFile(queue, path, title, format, error);
  }

  std::unique_ptr<PrinterDevice> newDevice(const std::string& printerName) override {
    return std::make_unique<GdiPrinterDevice>(printerName);
  }
};

}  // namespace

PrintSystem& defaultPrintSystem() {
  static Win32PrintSystem system;
  return system;
}

namespace spooler {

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
