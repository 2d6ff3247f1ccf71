#include "os/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

std::string computerName() {
  if (const char* env = std::getenv("COMPUTERNAME"); env && *env) return env;
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "";
  return host;
}

LocalDateTime localDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
