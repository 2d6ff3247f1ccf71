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
// The document formats a job may carry.
enum class JobFormat { Raw, Pdf };

// Sends a whole file as one job, in blocks of 32768 bytes. A raw job ends
// where its data ends: a DOS end-of-file byte (26) as the very last byte is
// not sent. False, with the spooler's message in `error`, when the job was
// not taken.
bool submitFile(const std::string& queue, const std::string& path, const std::string& title, JobFormat format,
                std::string& error);

}  // namespace os::cups
