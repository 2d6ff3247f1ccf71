// The printer ports of Linux: the parallel ports' printer devices and the
// serial lines.
#include <string>

#include "os/printing.h"

namespace os {

std::string portDevice(bool parallel, int number) {
  return (parallel ? "/dev/lp" : "/dev/ttyS") + std::to_string(number - 1);
}

}  // namespace os
