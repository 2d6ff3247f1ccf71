// Where a printer-file name (setting 24) sends its bytes. Portable: the same
// rules on every backend, only the port devices differ (os/printing.h).
//
//   begins with "lpt1".."lpt6"  -> the parallel port, written directly
//   begins with "com1".."com4"  -> the serial port, written directly
//   name of a spooler queue (any letter case) -> collected and sent as one
//                                   raw job when the printer file closes
//   anything else               -> a plain file, ".prn" added without an
//                                   extension (the file service opens it)
#pragma once

#include <functional>
#include <string>

namespace os {

struct PrinterTarget {
  enum Kind { Device, Queue, File };
  Kind kind = File;
  std::string path;  // Device: the port's device; Queue: the queue's own name; File: the name
};

// The mapping above. `findQueue` answers the queue's own name for a name
// (letter case ignored) or "" when there is no such queue; it is asked only
// for names that are not ports and that a queue name may take.
PrinterTarget printerTarget(const std::string& name,
                            const std::function<std::string(const std::string&)>& findQueue);

}  // namespace os
