#include "os/portable/printer_target.h"

#include "os/printing.h"

namespace os {

namespace {

// A name that a spooler could not take as a queue name is never looked up,
// so a path such as "PDF\report" costs no request.
bool mayBeQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\'' || c == '"')
      return false;
  return true;
}

}  // namespace

PrinterTarget printerTarget(const std::string& name,
                            const std::function<std::string(const std::string&)>& findQueue) {
  PrinterTarget t;
  std::string low;
  for (char c : name) low += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (low.size() >= 4 && low.compare(0, 3, "lpt") == 0 && low[3] >= '1' && low[3] <= '6') {
    t.kind = PrinterTarget::Device;
    t.path = os::portDevice(true, low[3] - '0');
    return t;
  }
  if (low.size() >= 4 && low.compare(0, 3, "com") == 0 && low[3] >= '1' && low[3] <= '4') {
    t.kind = PrinterTarget::Device;
    t.path = os::portDevice(false, low[3] - '0');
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

}  // namespace os
