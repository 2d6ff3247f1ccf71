// The Windows print system: the spooler's printers, the ports as devices and
// the GDI graphic printer.
#include <windows.h>

#include <algorithm>

#include "os/printing.h"
#include "os/win32/print_spooler.h"
#include "os/win32/printer_device_gdi.h"
#include "os/win32/wide_text.h"
#include "os/win32/win32_errors.h"

namespace os {
namespace {

using win32::widen;
using spooler::kBlock;
using spooler::kEndOfFile;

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
// leave as one raw document, so a print is never split into several jobs nor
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
    return spooler::spoolRaw(queue_, title_, [&](char* buf, size_t capacity) {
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

  std::unique_ptr<PrinterDevice> newDevice(const std::string& printerName) override {
    return std::make_unique<GdiPrinterDevice>(printerName);
  }
};

}  // namespace

PrintSystem& defaultPrintSystem() {
  static Win32PrintSystem system;
  return system;
}

}  // namespace os
