// CUPS, the spooler behind the POSIX print system (os/printing.h): its
// queues and the jobs sent to them. libcups
// finds its server as usual (CUPS_SERVER, client.conf, the local socket);
// nothing here names one. Each call asks the server afresh.
#pragma once

#include <string>

#include "os/printing.h"

namespace os::cups {

// The queue's own name for a name compared without letter case, or "".
std::string findQueue(const std::string& name);
// The default destination's name, "" when there is none (or no server).
std::string defaultPrinter();
// The queue exists, accepts jobs and is not stopped.
bool ready(const std::string& queue);
// Sends a file as one job, in blocks of 32768 bytes; see
// PrintSystem::submitFile.
bool submitFile(const std::string& queue, const std::string& path, const std::string& title, JobFormat format,
                std::string& error);

}  // namespace os::cups
