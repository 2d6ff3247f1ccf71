// The printer ports of Windows are devices of the same names; CreateFile
// opens them like files.
#include <string>

#include "os/printing.h"

namespace os {

std::string portDevice(bool parallel, int number) {
  return (parallel ? "LPT" : "COM") + std::to_string(number);
}

}  // namespace os
