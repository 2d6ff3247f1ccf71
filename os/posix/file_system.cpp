// The file system on POSIX (Linux).
//
// Share modes are flock() locks on the open: Exclusive and DenyWrite take
// LOCK_EX, Shared takes LOCK_SH, never waiting; a conflict is the sharing
// violation (32). Exclusive (sole use) is refused too while another open
// holds a byte-range lock in the file or has it open at all
// (os/posix/sole_use.h). flock locks belong to the open file description,
// so two opens of one file in this process exclude each other as they would
// between two programs. Byte-range locks are open-file-description locks
// (F_OFD_SETLK/F_OFD_SETLKW) for the same reason: two work areas on one table
// hold separate locks. Commit is fdatasync().
#include "os/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/posix/errno_codes.h"
#include "os/posix/sole_use.h"
#include "os/portable/utf8_names.h"

namespace os {
namespace {

using posix::heldElsewhere;
using posix::LeaseProbe;
using posix::probeWriteLease;

int lockShare(int fd, bool exclusive) { return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }

// Takes the share mode of an open: flock, and for sole use the test of
// os/posix/sole_use.h. DenyWrite is Exclusive here in full (os/file_system.h).
int takeShare(int fd, Share share, LeaseProbe lease) {
  if (lockShare(fd, share != Share::Shared) != 0) return OS_SHARING_VIOLATION;
  if (share != Share::Shared && heldElsewhere(fd, lease)) return OS_SHARING_VIOLATION;
  return OS_OK;
}

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoResult read(void* buf, int64_t n) override {
    return readFully(buf, n, [this](char* p, size_t len, int64_t) { return ::read(fd_, p, len); });
  }

  IoResult readAt(int64_t pos, void* buf, int64_t n) override {
    return readFully(buf, n,
                     [this, pos](char* p, size_t len, int64_t done) { return ::pread(fd_, p, len, off_t(pos + done)); });
  }

  IoResult write(const void* buf, int64_t n) override {
    return writeFully(buf, n, [this](const char* p, size_t len, int64_t) { return ::write(fd_, p, len); });
  }

  IoResult writeAt(int64_t pos, const void* buf, int64_t n) override {
    return writeFully(buf, n, [this, pos](const char* p, size_t len, int64_t done) {
      return ::pwrite(fd_, p, len, off_t(pos + done));
    });
  }

  int seek(int64_t offset, Whence from, int64_t& pos) override {
    int whence = from == Whence::Current ? SEEK_CUR : from == Whence::End ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(fd_, off_t(offset), whence);
    if (r < 0) return dosCodeFromErrno(errno);
    pos = r;
    return OS_OK;
  }

  int size(int64_t& size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return dosCodeFromErrno(errno);
    size = st.st_size;
    return OS_OK;
  }

  int truncate(int64_t length) override {
    return ::ftruncate(fd_, off_t(length)) == 0 ? OS_OK : dosCodeFromErrno(errno);
  }

  int commit() override { return ::fdatasync(fd_) == 0 ? OS_OK : dosCodeFromErrno(errno); }

  int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) override {
    struct flock fl = range(exclusive ? F_WRLCK : F_RDLCK, offset, length);
    for (;;) {
      if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return OS_OK;
      if (errno == EINTR && wait) continue;
      return errno == EAGAIN || errno == EACCES ? OS_LOCK_VIOLATION : dosCodeFromErrno(errno);
    }
  }

  int unlock(uint64_t offset, uint64_t length) override {
    struct flock fl = range(F_UNLCK, offset, length);
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0 ? OS_OK : dosCodeFromErrno(errno);
  }

  int close() override {
    if (fd_ < 0) return OS_INVALID_HANDLE;
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? OS_OK : dosCodeFromErrno(errno);
  }

 private:
  static struct flock range(short type, uint64_t offset, uint64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    return fl;
  }

  // Reads until `n` bytes came or the file ended; `step` does one system call.
  template <typename Step>
  static IoResult readFully(void* buf, int64_t n, Step step) {
    IoResult r;
    char* p = static_cast<char*>(buf);
    while (r.bytes < n) {
      ssize_t got = step(p + r.bytes, size_t(n - r.bytes), r.bytes);
      if (got < 0) {
        if (errno == EINTR) continue;
        r.error = dosCodeFromErrno(errno);
        break;
      }
      if (got == 0) break;
      r.bytes += got;
    }
    return r;
  }

  template <typename Step>
  static IoResult writeFully(const void* buf, int64_t n, Step step) {
    IoResult r;
    const char* p = static_cast<const char*>(buf);
    while (r.bytes < n) {
      ssize_t put = step(p + r.bytes, size_t(n - r.bytes), r.bytes);
      if (put < 0) {
        if (errno == EINTR) continue;
        r.error = dosCodeFromErrno(errno);
        break;
      }
      r.bytes += put;
    }
    return r;
  }

  int fd_;
};

// A missing file is 2, but 3 when its directory is missing too.
int missingCode(const std::string& path) {
  size_t slash = path.find_last_of('/');
  struct stat st;
  if (slash != std::string::npos && slash > 0 && ::stat(path.substr(0, slash).c_str(), &st) != 0)
    return OS_PATH_NOT_FOUND;
  return OS_NOT_FOUND;
}

class PosixFileSystem final : public FileSystem {
 public:
  // A write past the file-size limit (ulimit -f) would kill the program
  // with SIGXFSZ, leaving the terminal raw and the tables unclosed; ignored,
  // the write fails with EFBIG and is reported like a full disk.
  // SIGIO is what a lease break sends; the sole-use test holds its lease
  // only for an instant, and an opener arriving then must not kill us.
  explicit PosixFileSystem(LeaseProbe lease = probeWriteLease) : lease_(lease) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGIO, SIG_IGN);
  }

  int open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) override {
    int flags = access == Access::Write ? O_WRONLY : access == Access::ReadWrite ? O_RDWR : O_RDONLY;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? missingCode(path) : dosCodeFromErrno(errno);
    auto f = std::make_unique<PosixFile>(fd);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return OS_ACCESS_DENIED;
    if (int code = takeShare(fd, share, lease_)) return code;
    file = std::move(f);
    return OS_OK;
  }

  int create(const std::string& path, Share share, std::unique_ptr<File>& file) override {
    // Not O_TRUNC: a file another program holds must survive the attempt.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOENT ? OS_PATH_NOT_FOUND : dosCodeFromErrno(errno);
    auto f = std::make_unique<PosixFile>(fd);
    if (int code = takeShare(fd, share, lease_)) return code;
    if (::ftruncate(fd, 0) != 0) return dosCodeFromErrno(errno);
    file = std::move(f);
    return OS_OK;
  }

  int createNew(const std::string& path, Share share, std::unique_ptr<File>& file) override {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == ENOENT ? OS_PATH_NOT_FOUND : dosCodeFromErrno(errno);
    auto f = std::make_unique<PosixFile>(fd);
    // Nobody else can hold a file that did not exist a moment ago; the lock
    // only states this open's share mode for later openers.
    lockShare(fd, share != Share::Shared);
    file = std::move(f);
    return OS_OK;
  }

  int syncDirectory(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? OS_PATH_NOT_FOUND : dosCodeFromErrno(errno);
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    // Some file systems cannot sync a directory and say so; their entries
    // are as durable as they will get.
    return r == 0 || err == EINVAL || err == ENOTSUP ? OS_OK : dosCodeFromErrno(err);
  }

  int createTemp(std::string& path, std::unique_ptr<File>& file) override {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/mapkodXXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return dosCodeFromErrno(errno);
    lockShare(fd, true);
    file = std::make_unique<PosixFile>(fd);
    path = name;
    return OS_OK;
  }

  int remove(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return OS_NOT_FOUND;
    if (S_ISDIR(st.st_mode)) return OS_ACCESS_DENIED;
    // Held open by another program: refuse, as the original platform does.
    // The probe keeps its lock until the name is gone.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::unique_ptr<PosixFile> probe;
    if (fd >= 0) {
      probe = std::make_unique<PosixFile>(fd);
      if (lockShare(fd, true) != 0) return OS_SHARING_VIOLATION;
    }
    return ::unlink(path.c_str()) == 0 ? OS_OK : dosCodeFromErrno(errno);
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? OS_OK : dosCodeFromErrno(errno);
  }

  int status(const std::string& path, FileInfo& info) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return dosCodeFromErrno(errno);
    info.size = int64_t(st.st_size);
    info.isDirectory = S_ISDIR(st.st_mode);
    return OS_OK;
  }

  int entryKind(const std::string& path, EntryKind& kind) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return dosCodeFromErrno(errno);
      kind = EntryKind::Missing;
      return OS_OK;
    }
    kind = S_ISREG(st.st_mode) ? EntryKind::File : S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::Other;
    return OS_OK;
  }

  int list(const std::string& dir, std::vector<DirEntry>& entries) override {
    std::vector<std::string> names;
    if (int code = listNames(dir, names)) return code;
    const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (std::string& n : names) {
      struct stat st;
      // An entry that vanished meanwhile is left out.
      if (::stat((prefix + n).c_str(), &st) != 0) continue;
      entries.push_back({std::move(n), int64_t(st.st_size), S_ISDIR(st.st_mode)});
    }
    return OS_OK;
  }

  int listNames(const std::string& dir, std::vector<std::string>& names) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return dosCodeFromErrno(errno);
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    ::closedir(d);
    return OS_OK;
  }

  int makeDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? OS_OK : dosCodeFromErrno(errno);
  }

 private:
  LeaseProbe lease_;
};

}  // namespace

namespace posix {

std::unique_ptr<FileSystem> fileSystemWithLeaseProbe(LeaseProbe lease) {
  return std::make_unique<PosixFileSystem>(lease);
}

}  // namespace posix

// Names reach the system in UTF-8 (os/portable/utf8_names.h).
FileSystem& defaultFileSystem() {
  static PosixFileSystem system;
  static Utf8NameFileSystem fs(system);
  return fs;
}

}  // namespace os
