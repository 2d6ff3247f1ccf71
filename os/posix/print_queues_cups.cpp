// CUPS queue queries and job submission.
#include "os/posix/print_queues_cups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/posix/unique_fd.h"

namespace os {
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

}  // namespace

namespace cups {

std::string findQueue(const std::string& name) {
  const auto queues = listQueues();
  const QueueInfo* q = findIn(queues, name);
  return q ? q->name : std::string();
}

std::string defaultPrinter() {
  // The user's own default (lpoptions, LPDEST, PRINTER) first, then the
  // server's, as every CUPS client chooses it.
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  std::string name = dest && dest->name ? dest->name : "";
  if (dest) cupsFreeDests(1, dest);
  return name;
}

bool ready(const std::string& queue) {
  if (queue.empty()) return false;
  const auto queues = listQueues();
  const QueueInfo* q = findIn(queues, queue);
  return q && q->accepting && q->state != IPP_PSTATE_STOPPED;
}

bool submitFile(const std::string& queue, const std::string& path, const std::string& title, JobFormat format,
                std::string& error) {
  const char* mime = format == JobFormat::Raw ? CUPS_FORMAT_RAW : "application/pdf";
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    error = std::strerror(errno);
    return false;
  }
  const int fd = file.get();
  off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  // A raw print ends where its data ends: a DOS end-of-file mark (byte 26)
  // as the very last byte is not sent to the printer.
  if (format == JobFormat::Raw && size > 0) {
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) == 1 && last == 26) --size;
  }
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
  if (job <= 0) {
    error = cupsLastErrorString();
    return false;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), mime, 1) !=
      HTTP_STATUS_CONTINUE) {
    error = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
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
  file.close();
  // The request is finished in every case so the connection stays usable.
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK) ok = false;
  if (!ok) {
    error = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
  }
  return ok;
}

}  // namespace cups
}  // namespace os
