#include "os/printing.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "os/posix/printer_device_cairo.h"
#include "runtime/runtime.h"

namespace {

// ---- CUPS queries ----------------------------------------------------------

struct QueueInfo {
  std::string name;
  int state = 0;  // 3 idle, 4 processing, 5 stopped
  bool accepting = false;
};

// The printers and classes of the server, with their state. Empty when the
// server cannot be reached.
std::vector<QueueInfo> listQueues() {
  static const char* const kAttrs[] = {"printer-name", "printer-state", "printer-is-accepting-jobs"};
  std::vector<QueueInfo> out;
  for (ipp_op_t op : {IPP_OP_CUPS_GET_PRINTERS, IPP_OP_CUPS_GET_CLASSES}) {
    ipp_t* request = ippNewRequest(op);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kAttrs);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) continue;
    QueueInfo q;
    bool any = false;
    auto flush = [&] {
      if (any && !q.name.empty()) out.push_back(q);
      q = QueueInfo{};
      any = false;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
      const char* name = ippGetName(a);
      if (!name) {  // separator between two printers
        flush();
        continue;
      }
      if (ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
      any = true;
      if (!std::strcmp(name, "printer-name")) {
        const char* v = ippGetString(a, 0, nullptr);
        q.name = v ? v : "";
      } else if (!std::strcmp(name, "printer-state")) {
        q.state = ippGetInteger(a, 0);
      } else if (!std::strcmp(name, "printer-is-accepting-jobs")) {
        q.accepting = ippGetBoolean(a, 0) != 0;
      }
    }
    flush();
    ippDelete(response);
  }
  return out;
}

const QueueInfo* findIn(const std::vector<QueueInfo>& queues, const std::string& name) {
  for (const auto& q : queues)
    if (!strcasecmp(q.name.c_str(), name.c_str())) return &q;
  return nullptr;
}

// A name that CUPS could not take as a queue name is never looked up, so a
// path such as "PDF\report" costs no request.
bool mayBeQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\'' || c == '"')
      return false;
  return true;
}

// ---- printer-file sinks ------------------------------------------------------

// A port written straight through its device file.
class DeviceSink : public PrinterSink {
 public:
  explicit DeviceSink(int fd) : fd_(fd) {}
  ~DeviceSink() override { close(); }
  bool write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      left -= size_t(n);
    }
    return true;
  }
  bool close() override {
    if (fd_ < 0) return true;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

// A CUPS queue: the bytes wait in a temporary file and leave as one raw job
// when the printer file is closed, so a print is never split into several
// jobs nor mixed with another program's.
class QueueSink : public PrinterSink {
 public:
  QueueSink(Files& files, int h, std::string path, std::string queue)
      : files_(files), h_(h), path_(std::move(path)), queue_(std::move(queue)) {}
  ~QueueSink() override { close(); }
  bool write(std::string_view bytes) override {
    if (h_ < 0) return false;
    return files_.write(h_, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
  }
  bool close() override {
    if (h_ < 0) return true;
    files_.close(h_);
    h_ = -1;
    std::string error;
    bool ok = submitPrintJob(queue_, path_, "mapkod", CUPS_FORMAT_RAW, error);
    files_.removeTemp(path_);
    return ok;
  }

 private:
  Files& files_;
  int h_;
  std::string path_, queue_;
};

}  // namespace

PrinterTarget printerTarget(const std::string& name,
                            const std::function<std::string(const std::string&)>& findQueue) {
  PrinterTarget t;
  std::string low;
  for (char c : name) low += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (low.size() >= 4 && low.compare(0, 3, "lpt") == 0 && low[3] >= '1' && low[3] <= '6') {
    t.kind = PrinterTarget::Device;
    t.path = "/dev/lp" + std::to_string(low[3] - '1');
    return t;
  }
  if (low.size() >= 4 && low.compare(0, 3, "com") == 0 && low[3] >= '1' && low[3] <= '4') {
    t.kind = PrinterTarget::Device;
    t.path = "/dev/ttyS" + std::to_string(low[3] - '1');
    return t;
  }
  if (mayBeQueueName(name)) {
    std::string queue = findQueue(name);
    if (!queue.empty()) {
      t.kind = PrinterTarget::Queue;
      t.path = queue;
      return t;
    }
  }
  t.kind = PrinterTarget::File;
  t.path = name;
  return t;
}

std::unique_ptr<PrinterSink> openPrinterOutput(Runtime& rt, const std::string& name, bool append,
                                               int& oscode) {
  PrinterTarget t = printerTarget(name, &findPrinterQueue);
  switch (t.kind) {
    case PrinterTarget::Device: {
      int fd = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        oscode = dosCodeFromErrno(errno);
        return nullptr;
      }
      return std::make_unique<DeviceSink>(fd);
    }
    case PrinterTarget::Queue: {
      std::string path;
      int h = rt.files.createTemp(path);
      if (h < 0) {
        oscode = rt.files.error();
        return nullptr;
      }
      return std::make_unique<QueueSink>(rt.files, h, path, t.path);
    }
    case PrinterTarget::File:
      break;
  }
  return openPlainPrinterFile(rt, name, append, oscode);
}

void installPrinterOutput(Runtime& rt) { rt.out.setOpener(&openPrinterOutput); }

std::string findPrinterQueue(const std::string& name) {
  const auto queues = listQueues();
  const QueueInfo* q = findIn(queues, name);
  return q ? q->name : std::string();
}

std::string GETDEFAULTPRINTER() {
  // The user's own default (lpoptions, LPDEST, PRINTER) first, then the
  // server's, as every CUPS client chooses it.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  std::string name = dest && dest->name ? dest->name : "";
  if (dest) cupsFreeDests(1, dest);
  return name;
}

bool printerReady(const std::string& queue) {
  if (queue.empty()) return false;
  const auto queues = listQueues();
  const QueueInfo* q = findIn(queues, queue);
  return q && q->accepting && q->state != IPP_PSTATE_STOPPED;
}

bool submitPrintJob(const std::string& queue, const std::string& path, const std::string& title,
                    const std::string& format, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  // A raw print ends where its data ends: a DOS end-of-file mark (byte 26)
  // as the very last byte is not sent to the printer.
  if (format == CUPS_FORMAT_RAW && size > 0) {
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) == 1 && last == 26) --size;
  }
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
  if (job <= 0) {
    error = cupsLastErrorString();
    ::close(fd);
    return false;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), format.c_str(), 1) !=
      HTTP_STATUS_CONTINUE) {
    error = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    ::close(fd);
    return false;
  }
  bool ok = true;
  std::vector<char> buf(32768);
  off_t left = size;
  while (ok && left > 0) {
    ssize_t n = ::read(fd, buf.data(), size_t(std::min<off_t>(left, off_t(buf.size()))));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf.data(), size_t(n)) == HTTP_STATUS_CONTINUE;
    left -= n;
  }
  ::close(fd);
  // The request is finished in every case so the connection stays usable.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK) ok = false;
  if (!ok) {
    error = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
  }
  return ok;
}

PrinterServices cupsPrinterServices() {
  PrinterServices s;
  s.defaultPrinter = [] { return GETDEFAULTPRINTER(); };
  s.ready = [](const std::string& name) { return printerReady(name); };
  s.newDevice = [](const std::string& name) -> std::unique_ptr<PrinterDevice> {
    return std::make_unique<CairoPrinterDevice>(name);
  };
  return s;
}
