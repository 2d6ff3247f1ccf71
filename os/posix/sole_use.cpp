#include "os/posix/sole_use.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace os::posix {

namespace {

// Whether the open descriptors listed in the directory `fdDir` (a
// /proc/PID/fd) include the file `self`.
bool listsFile(const std::string& fdDir, const struct stat& self) {
  DIR* d = ::opendir(fdDir.c_str());
  if (!d) return false;  // gone meanwhile, or another user's
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // The link leads to the open file itself, also when its name has gone.
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && st.st_dev == self.st_dev && st.st_ino == self.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

Lease probeWriteLease(int fd) {
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
    return errno == EAGAIN || errno == EBUSY ? Lease::Busy : Lease::Unavailable;
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  return Lease::Granted;
}

bool openInAnotherProcess(int fd) {
  struct stat self;
  if (::fstat(fd, &self) != 0) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  const std::string me = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    dirent* e = ::readdir(proc);
    if (!e) break;
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == me) continue;
    found = listsFile("/proc/" + pid + "/fd", self);
  }
  ::closedir(proc);
  return found;
}

bool heldElsewhere(int fd, LeaseProbe lease) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end of every possible offset
  if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return true;
  switch (lease(fd)) {
    case Lease::Granted: return false;
    case Lease::Busy: return true;
    case Lease::Unavailable: break;
  }
  return openInAnotherProcess(fd);
}

}  // namespace os::posix
