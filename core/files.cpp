#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/settings.h"
#include "core/text.h"

int dosCodeFromErrno(int err) {
  switch (err) {
    case 0: return OS_OK;
    case ENOENT: return OS_NOT_FOUND;
    case ENOTDIR: return OS_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EROFS: return OS_ACCESS_DENIED;
    case EMFILE: case ENFILE: return OS_TOO_MANY_OPEN;
    case EBADF: return OS_INVALID_HANDLE;
    case EWOULDBLOCK: case EBUSY: case ETXTBSY: return OS_SHARING_VIOLATION;
    case ENOSPC: case EDQUOT: return OS_NO_SPACE;
    case EEXIST: return OS_FILE_EXISTS;
    case ENAMETOOLONG: case EINVAL: return OS_INVALID_NAME;
    default: return OS_GENERAL;
  }
}

bool wildMatch(std::string_view pat, std::string_view name) {
  // Iterative match with backtracking over the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || lower(pat[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

namespace {

bool hasWild(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool statPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

std::string caseFold(std::string_view s) { return LOWER(s); }

// The first entry of `dir` equal to `name` without regard to case, in name order.
std::string findFolded(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string want = caseFold(name), best;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (caseFold(n) == want && (!found || n < best)) {
      best = n;
      found = true;
    }
  }
  ::closedir(d);
  return found ? best : std::string();
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

int lockFd(int fd, bool exclusive) { return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }

}  // namespace

Files::Files(const Settings& settings) : settings_(settings) {}
Files::~Files() = default;

std::string Files::convert(std::string_view name) const {
  std::string s(name);
  if (settings_.on(SET_TRIMFILENAME)) s = ALLTRIM(s);
  std::string sep = settings_.text(SET_DIRSEPARATOR);
  for (char& c : s) {
    if (c == '\\' || (sep.size() == 1 && c == sep[0])) c = '/';
  }
  size_t slash = s.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? s : s.substr(slash + 1);
  auto apply = [](std::string& part, const std::string& mode) {
    if (mode == "LOWER") part = LOWER(part);
    else if (mode == "UPPER") part = UPPER(part);
  };
  apply(dir, settings_.text(SET_DIRCASE));
  apply(file, settings_.text(SET_FILECASE));
  return dir + file;
}

std::string Files::resolve(std::string_view converted) const {
  std::string path(converted);
  if (path.empty()) return path;
  struct stat st;
  if (statPath(path, st)) return path;
  // Walk the components, matching each without regard to case.
  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    std::string comp = path.substr(i, next == std::string::npos ? std::string::npos : next - i);
    bool last = next == std::string::npos;
    if (!comp.empty()) {
      std::string cand = joinPath(out, comp);
      if (comp != "." && comp != ".." && !statPath(cand, st)) {
        std::string m = findFolded(out.empty() ? "." : out, comp);
        if (m.empty()) return path;  // nothing matches: the name as converted
        cand = joinPath(out, m);
      }
      out = cand;
    }
    if (last) break;
    if (!comp.empty() || out.empty()) {
      if (out.empty() || out.back() != '/') out += '/';
    }
    i = next + 1;
  }
  return out;
}

std::string Files::findAlongPath(std::string_view converted, bool wantDirsToo) const {
  std::string name(converted);
  auto found = [&](const std::string& p) {
    struct stat st;
    return statPath(p, st) && (wantDirsToo || !S_ISDIR(st.st_mode));
  };
  std::vector<std::string> dirs;
  std::string def = settings_.text(SET_DEFAULT);
  dirs.push_back(def.empty() ? std::string() : convert(def));
  std::string path = settings_.text(SET_PATH);
  size_t start = 0;
  while (start <= path.size() && !path.empty()) {
    size_t e = path.find_first_of(";,", start);
    std::string d = ALLTRIM(path.substr(start, e == std::string::npos ? std::string::npos : e - start));
    if (!d.empty()) dirs.push_back(convert(d));
    if (e == std::string::npos) break;
    start = e + 1;
  }
  for (const auto& d : dirs) {
    std::string p = resolve(joinPath(d, name));
    if (found(p)) return p;
  }
  return {};
}

std::string Files::locate(std::string_view name) const {
  std::string conv = convert(name);
  if (conv.find('/') != std::string::npos) return resolve(conv);
  std::string p = findAlongPath(conv, true);
  if (!p.empty()) return p;
  std::string def = settings_.text(SET_DEFAULT);
  return def.empty() ? conv : joinPath(convert(def), conv);
}

int Files::open(std::string_view name, int mode) {
  std::string path = locate(name);
  if (path.empty()) {
    error_ = OS_NOT_FOUND;
    return -1;
  }
  int access = mode & 0x03;
  int flags = access == FO_WRITE ? O_WRONLY : access == FO_READWRITE ? O_RDWR : O_RDONLY;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    error_ = dosCodeFromErrno(errno);
    if (errno == ENOENT) {
      size_t slash = path.find_last_of('/');
      struct stat st;
      if (slash != std::string::npos && slash > 0 && !statPath(path.substr(0, slash), st))
        error_ = OS_PATH_NOT_FOUND;
    }
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error_ = OS_ACCESS_DENIED;
    return -1;
  }
  int share = mode & 0x70;
  bool exclusive = share == FO_EXCLUSIVE || share == FO_DENYWRITE || share == FO_DENYREAD;
  if (lockFd(fd, exclusive) != 0) {
    error_ = OS_SHARING_VIOLATION;
    ::close(fd);
    return -1;
  }
  error_ = 0;
  return fd;
}

int Files::create(std::string_view name, bool shared) {
  std::string conv = convert(name);
  if (conv.empty() || conv.back() == '/') {
    error_ = OS_INVALID_NAME;
    return -1;
  }
  std::string path = resolve(conv);
  // Not O_TRUNC: a file another program holds must survive the attempt.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = dosCodeFromErrno(errno);
    if (errno == ENOENT) error_ = OS_PATH_NOT_FOUND;
    return -1;
  }
  if (lockFd(fd, !shared) != 0) {
    error_ = OS_SHARING_VIOLATION;
    ::close(fd);
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    error_ = dosCodeFromErrno(errno);
    ::close(fd);
    return -1;
  }
  error_ = 0;
  return fd;
}

int Files::createTemp(std::string& path) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mapkodXXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = dosCodeFromErrno(errno);
    return -1;
  }
  lockFd(fd, true);
  path = buf.data();
  error_ = 0;
  return fd;
}

bool Files::removeTemp(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    error_ = dosCodeFromErrno(errno);
    return false;
  }
  error_ = 0;
  return true;
}

// Reads until `n` bytes came or the file ended; `step` does one system call.
template <typename Step>
int64_t readFully(int& error, void* buf, int64_t n, Step step) {
  if (n <= 0) return 0;
  int64_t total = 0;
  char* p = static_cast<char*>(buf);
  while (total < n) {
    ssize_t r = step(p + total, size_t(n - total), total);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = dosCodeFromErrno(errno);
      return total ? total : -1;
    }
    if (r == 0) break;
    total += r;
  }
  error = 0;
  return total;
}

int64_t Files::read(int h, void* buf, int64_t n) {
  return readFully(error_, buf, n, [h](char* p, size_t len, int64_t) { return ::read(h, p, len); });
}

int64_t Files::readAt(int h, int64_t pos, void* buf, int64_t n) {
  return readFully(error_, buf, n,
                   [h, pos](char* p, size_t len, int64_t done) { return ::pread(h, p, len, off_t(pos + done)); });
}

int64_t Files::write(int h, const void* buf, int64_t n) {
  if (n == 0) {
    // A write of nothing cuts the file at the current position.
    off_t pos = ::lseek(h, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(h, pos) != 0) {
      error_ = dosCodeFromErrno(errno);
      return -1;
    }
    error_ = 0;
    return 0;
  }
  int64_t total = 0;
  const char* p = static_cast<const char*>(buf);
  while (total < n) {
    ssize_t w = ::write(h, p + total, size_t(n - total));
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = dosCodeFromErrno(errno);
      return total;
    }
    total += w;
  }
  error_ = 0;
  return total;
}

int64_t Files::writeAt(int h, int64_t pos, const void* buf, int64_t n) {
  int64_t total = 0;
  const char* p = static_cast<const char*>(buf);
  while (total < n) {
    ssize_t w = ::pwrite(h, p + total, size_t(n - total), off_t(pos + total));
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = dosCodeFromErrno(errno);
      return total;
    }
    total += w;
  }
  error_ = 0;
  return total;
}

int64_t Files::seek(int h, int64_t offset, int from) {
  int whence = from == FS_RELATIVE ? SEEK_CUR : from == FS_END ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(h, off_t(offset), whence);
  if (r < 0) {
    error_ = dosCodeFromErrno(errno);
    return -1;
  }
  error_ = 0;
  return r;
}

int64_t Files::size(int h) {
  struct stat st;
  if (::fstat(h, &st) != 0) {
    error_ = dosCodeFromErrno(errno);
    return -1;
  }
  error_ = 0;
  return st.st_size;
}

bool Files::truncate(int h, int64_t length) {
  if (::ftruncate(h, off_t(length)) != 0) {
    error_ = dosCodeFromErrno(errno);
    return false;
  }
  error_ = 0;
  return true;
}

bool Files::commit(int h) {
  if (::fdatasync(h) != 0) {
    error_ = dosCodeFromErrno(errno);
    return false;
  }
  error_ = 0;
  return true;
}

bool Files::close(int h) {
  if (h < 0 || ::close(h) != 0) {
    error_ = h < 0 ? OS_INVALID_HANDLE : dosCodeFromErrno(errno);
    return false;
  }
  error_ = 0;
  return true;
}

bool Files::erase(std::string_view name) {
  std::string conv = convert(name);
  if (conv.empty()) {
    error_ = OS_NOT_FOUND;
    return false;
  }
  std::string path = resolve(conv);
  struct stat st;
  if (!statPath(path, st)) {
    error_ = OS_NOT_FOUND;
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error_ = OS_ACCESS_DENIED;
    return false;
  }
  // Held open by another program: refuse, as the original platform does.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (lockFd(fd, true) != 0) {
      ::close(fd);
      error_ = OS_SHARING_VIOLATION;
      return false;
    }
  }
  int r = ::unlink(path.c_str());
  int err = errno;
  if (fd >= 0) ::close(fd);
  if (r != 0) {
    error_ = dosCodeFromErrno(err);
    return false;
  }
  error_ = 0;
  return true;
}

bool Files::rename(std::string_view from, std::string_view to) {
  std::string a = resolve(convert(from));
  std::string b = convert(to);
  if (::rename(a.c_str(), b.c_str()) != 0) {
    error_ = dosCodeFromErrno(errno);
    return false;
  }
  error_ = 0;
  return true;
}

bool Files::exists(std::string_view name) const {
  if (name.empty() || name.size() >= 255) return false;
  std::string conv = convert(name);
  if (conv.empty() || conv.back() == '/') return false;
  size_t slash = conv.find_last_of('/');
  std::string file = slash == std::string::npos ? conv : conv.substr(slash + 1);
  if (hasWild(file)) {
    for (const auto& e : directory(conv, false))
      if (!e.isDirectory) return true;
    return false;
  }
  if (slash == std::string::npos) return !findAlongPath(conv, false).empty();
  struct stat st;
  std::string path = resolve(conv);
  return statPath(path, st) && !S_ISDIR(st.st_mode);
}

std::vector<DirEntry> Files::directory(std::string_view pattern, bool withDirs) const {
  std::vector<DirEntry> out;
  std::string conv = convert(pattern);
  size_t slash = conv.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : conv.substr(0, slash + 1);
  std::string pat = slash == std::string::npos ? conv : conv.substr(slash + 1);
  if (pat.empty()) pat = "*";
  std::string realDir = dir.empty() ? std::string(".") : resolve(dir.substr(0, dir.size() - (dir.size() > 1 ? 1 : 0)));
  if (dir.empty()) {
    std::string def = settings_.text(SET_DEFAULT);
    if (!def.empty()) realDir = resolve(convert(def));
  }
  DIR* d = ::opendir(realDir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (!wildMatch(pat, n)) continue;
    struct stat st;
    if (!statPath(joinPath(realDir, n), st)) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if (isDir && !withDirs) continue;
    out.push_back({n, int64_t(st.st_size), isDir});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

bool Files::lock(int h, uint64_t offset, uint64_t length, bool exclusive, bool wait) {
  struct flock fl {};
  fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  for (;;) {
    if (::fcntl(h, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) {
      error_ = 0;
      return true;
    }
    if (errno == EINTR && wait) continue;
    error_ = errno == EAGAIN || errno == EACCES ? OS_LOCK_VIOLATION : dosCodeFromErrno(errno);
    return false;
  }
}

bool Files::unlock(int h, uint64_t offset, uint64_t length) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  if (::fcntl(h, F_OFD_SETLK, &fl) != 0) {
    error_ = dosCodeFromErrno(errno);
    return false;
  }
  error_ = 0;
  return true;
}

int Files::fd(int h) const { return h; }
