#include "core/dirmake.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/files.h"
#include "runtime/runtime.h"

int DIRMAKE(Runtime& rt, std::string_view name) {
  const std::string path = rt.files.resolve(rt.files.convert(name));
  if (path.empty()) return OS_PATH_NOT_FOUND;
  if (::mkdir(path.c_str(), 0777) == 0) return OS_OK;
  return dosCodeFromErrno(errno);
}
