// The POSIX print system: CUPS queues, the ports' device files and the cairo
// graphic printer.
#include "os/printing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "os/file_system.h"
#include "os/posix/errno_codes.h"
#include "os/posix/print_queues_cups.h"
#include "os/posix/printer_device_cairo.h"
#include "os/posix/unique_fd.h"

namespace os {
namespace {

// A port written straight through its device file.
class DeviceSink final : public PrinterOutput {
 public:
  explicit DeviceSink(UniqueFd fd) : fd_(std::move(fd)) {}
  bool write(std::string_view bytes) override {
    if (!fd_.valid()) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd_.get(), p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      left -= size_t(n);
    }
    return true;
  }
  bool close() override { return fd_.close(); }

 private:
  UniqueFd fd_;
};

// A CUPS queue: the bytes wait in a temporary file and leave as one raw job
// when the printer file is closed, so a print is never split into several
// jobs nor mixed with another program's.
class QueueSink final : public PrinterOutput {
 public:
  QueueSink(std::unique_ptr<File> file, std::string path, std::string queue, std::string title)
      : file_(std::move(file)), path_(std::move(path)), queue_(std::move(queue)), title_(std::move(title)) {}
  ~QueueSink() override { close(); }
  bool write(std::string_view bytes) override {
    if (!file_) return false;
    return file_->write(bytes.data(), int64_t(bytes.size())).bytes == int64_t(bytes.size());
  }
  bool close() override {
    if (!file_) return true;
    file_->close();
    file_.reset();
    std::string error;
    bool ok = cups::submitFile(queue_, path_, title_, cups::JobFormat::Raw, error);
    defaultFileSystem().remove(path_);
    return ok;
  }

 private:
  std::unique_ptr<File> file_;
  std::string path_, queue_, title_;
};

class CupsPrintSystem final : public PrintSystem {
 public:
  std::string findQueue(const std::string& name) override { return cups::findQueue(name); }
  std::string defaultPrinter() override { return cups::defaultPrinter(); }
  bool ready(const std::string& queue) override { return cups::ready(queue); }

  std::unique_ptr<PrinterOutput> openPort(const std::string& device, int& oscode) override {
    UniqueFd fd(::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
      oscode = dosCodeFromErrno(errno);
      return nullptr;
    }
    return std::make_unique<DeviceSink>(std::move(fd));
  }

  std::unique_ptr<PrinterOutput> openQueueJob(const std::string& queue, const std::string& title,
                                              int& oscode) override {
    std::string path;
    std::unique_ptr<File> file;
    if (int code = defaultFileSystem().createTemp(path, file)) {
      oscode = code;
      return nullptr;
    }
    return std::make_unique<QueueSink>(std::move(file), path, queue, title);
  }

  std::unique_ptr<PrinterDevice> newDevice(const std::string& printerName) override {
    return std::make_unique<CairoPrinterDevice>(printerName);
  }
};

}  // namespace

PrintSystem& defaultPrintSystem() {
  static CupsPrintSystem system;
  return system;
}

}  // namespace os
