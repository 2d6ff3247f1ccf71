// A second process holding a file the way programs that take no flock do:
// a plain open, read-write, optionally with one classic POSIX record lock
// (as programs of the platform the tables come from take through their
// runtime), kept until the holder is released.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

class FileHolder {
 public:
  // `lockAt` < 0: the open alone, no lock.
  explicit FileHolder(const std::string& path, long long lockAt = -1) {
    int ready[2], stop[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(stop) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // Nothing of the test's is kept open here (fork copies every
      // descriptor): what the holder holds is only what it opens itself.
      const unsigned lo = unsigned(std::min(ready[1], stop[0])), hi = unsigned(std::max(ready[1], stop[0]));
      ::close_range(3, lo - 1, 0);
      ::close_range(lo + 1, hi - 1, 0);
      ::close_range(hi + 1, ~0u, 0);
      int fd = ::open(path.c_str(), O_RDWR);
      bool ok = fd >= 0;
      if (ok && lockAt >= 0) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(lockAt);
        fl.l_len = 1;
        ok = ::fcntl(fd, F_SETLK, &fl) == 0;
      }
      char c = ok ? 'y' : 'n';
      (void)!::write(ready[1], &c, 1);
      (void)!::read(stop[0], &c, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char c = 0;
    holding_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~FileHolder() { release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool holding() const { return holding_; }
  // Ends the holder and waits until its process, and so its open, is gone.
  void release() {
    if (stop_ >= 0) ::close(stop_);
    stop_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool holding_ = false;
};
