// The Windows spooler, behind the Windows print system (os/printing.h) and
// the GDI printer. Each call asks the spooler afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/printing.h"

namespace os::spooler {

// Print data goes to the spooler and the ports in blocks of this size.
inline constexpr size_t kBlock = 32768;
// A DOS end-of-file mark as the very last byte of print data is not sent.
inline constexpr char kEndOfFile = 26;

// The installed printer (local or connected) whose name equals `name`
// without regard to letter case, by its own name; "" when there is none.
std::string findQueue(const std::string& name);
// The user's default printer: the profile's windows/device entry up to its
// first comma; "" when there is none.
std::string defaultPrinter();
// The printer exists and is neither paused, nor in error, nor offline.
bool ready(const std::string& queue);

// The data type under which a queue takes bytes for the printer as they
// are, from the data types its print processor offers: "RAW" where offered;
// else "XPS_PASS", which queues of version-4 (XPS-class) drivers take in
// place of RAW, which they drop or mangle; "RAW" when neither is offered or
// the processor could not be asked. Compared without letter case.
std::wstring rawDataType(const std::vector<std::wstring>& offered);

// Fills the buffer with a job's next bytes: how many, 0 at the end, -1 when
// the source failed.
using JobSource = std::function<int64_t(char* buf, size_t capacity)>;
// One spooler document with the bytes of `next`, of the data type
// rawDataType() chooses for the queue; on failure `error` says why.
bool spoolRaw(const std::string& queue, const std::string& title, const JobSource& next, std::string& error);

}  // namespace os::spooler
