// The Windows spooler, behind the Windows print system (os/printing.h). Each
// call asks the spooler afresh.
#pragma once

#include <string>

#include "os/printing.h"

namespace os::spooler {

// The installed printer (local or connected) whose name equals `name`
// without regard to letter case, by its own name; "" when there is none.
std::string findQueue(const std::string& name);
// The user's default printer: the profile's windows/device entry up to its
// first comma; "" when there is none.
std::string defaultPrinter();
// The printer exists and is neither paused, nor in error, nor offline.
bool ready(const std::string& queue);
// Sends a file as one spooler document of data type "RAW", in blocks of
// 32768 bytes; see PrintSystem::submitFile.
bool submitFile(const std::string& queue, const std::string& path, const std::string& title, JobFormat format,
                std::string& error);

}  // namespace os::spooler
