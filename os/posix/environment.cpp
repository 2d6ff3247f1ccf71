/*
 * Names the machine from the environment, else from the host name.
 */
#include "os/environment.h"

#include <unistd.h>

#include <cstdlib>

namespace os {

std::string computerName() {
  if (const char* env = std::getenv("COMPUTERNAME"); env && *env) return env;
  char host[256] = {};
  // The spared zero byte ends even a truncated name.
  if (gethostname(host, sizeof host - 1) != 0) return "";
  return host;
}

}  // namespace os
