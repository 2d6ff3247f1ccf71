/*
 * Gives the program numbered file handles over an os::FileSystem. A name goes through convert(),
 * which applies the file-name settings, and then resolve(), which finds an existing entry spelled
 * in another case; open() also searches the default directory and the path by way of locate(). An
 * opened file is owned by open_, and its index there is the handle that later calls look up with
 * file(). Outcomes are noted in error_, which holds the code of the latest call that set it.
 */
#include "core/files.h"

#include <algorithm>

#include "core/settings.h"
#include "core/text.h"
#include "os/sleep.h"

// On a mismatch the last '*' takes one more character and matching resumes behind it. With "a*c"
// and "abcc" the star first takes nothing, then "b"; the 'c' matches but a character is left over,
// so the star takes "bc" and the last 'c' ends the match. Only the last star need be remembered,
// since an earlier one could gain nothing by taking more.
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

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Only the bits 0x70 of the mode choose the sharing. FO_DENYREAD is served as Exclusive, and a
// value without a case of its own opens shared.
os::Share shareOf(int mode) {
  switch (mode & 0x70) {
    case FO_EXCLUSIVE:
    case FO_DENYREAD: return os::Share::Exclusive;
    case FO_DENYWRITE: return os::Share::DenyWrite;
    default: return os::Share::Shared;
  }
}

os::Access accessOf(int mode) {
  switch (mode & 0x03) {
    case FO_WRITE: return os::Access::Write;
    case FO_READWRITE: return os::Access::ReadWrite;
    default: return os::Access::Read;
  }
}

}  // namespace

// Until setLockWaiter() replaces it, the waiter sleeps and agrees to go on, so a waiting lock
// tries without limit.
Files::Files(const Settings& settings, os::FileSystem& fs)
    : settings_(settings), fs_(fs), waiter_([](int ms) {
        os::sleepMs(ms);
        return true;
      }) {}
Files::~Files() = default;

// A negative handle, as failedOpen() gives, ends here as OS_INVALID_HANDLE; callers then take the
// code from error_.
os::File* Files::file(int h) {
  if (h < 0 || size_t(h) >= open_.size() || !open_[size_t(h)]) {
    error_ = os::OS_INVALID_HANDLE;
    return nullptr;
  }
  return open_[size_t(h)].get();
}

// Takes ownership and uses the lowest free slot, so a handle number comes back into use after
// close(). Slots must not move, because handles are their indexes.
Opened Files::adopt(std::unique_ptr<os::File> file) {
  auto freeSlot = std::find(open_.begin(), open_.end(), nullptr);
  if (freeSlot == open_.end()) freeSlot = open_.insert(open_.end(), nullptr);
  *freeSlot = std::move(file);
  error_ = os::OS_OK;
  return {int(freeSlot - open_.begin()), os::OS_OK};
}

// A FileStatus tests true on success, as seek() uses it, whereas a bare int code from the file
// system is nonzero on failure; keep the two apart in conditions.
FileStatus Files::done(int code) {
  error_ = code;
  return code;
}

Opened Files::failedOpen(int code) {
  error_ = code;
  return {-1, code};
}

bool Files::isFile(const std::string& path) const {
  os::FileInfo info;
  return fs_.status(path, info) == os::OS_OK && !info.isDirectory;
}

std::string Files::convert(std::string_view name) const {
  std::string s(name);
  if (settings_.on(SET_TRIMFILENAME)) s = ALLTRIM(s);
  std::string sep = settings_.text(SET_DIRSEPARATOR);
  for (char& c : s) {
    // Separators are unified before the split below, which looks only for '/'.
    if (c == '\\' || (sep.size() == 1 && c == sep[0])) c = '/';
  }
  size_t slash = s.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? s : s.substr(slash + 1);
  auto apply = [](std::string& part, const std::string& mode) {
    if (mode == "LOWER") part = LOWER(part);
    else if (mode == "UPPER") part = UPPER(part);
  };
  // Folder and file part have separate settings: with LOWER for directories and UPPER for files,
  // "Data\Cust.dbf" becomes "data/CUST.DBF".
  apply(dir, settings_.text(SET_DIRCASE));
  apply(file, settings_.text(SET_FILECASE));
  return dir + file;
}

std::string Files::resolve(std::string_view converted) const {
  std::string path(converted);
  if (path.empty()) return path;
  os::FileInfo info;
  auto present = [&](const std::string& p) { return fs_.status(p, info) == os::OS_OK; };
  // The first entry of `dir` equal to `name` without regard to case, in name order.
  auto findFolded = [&](const std::string& dir, const std::string& name) {
    std::vector<std::string> names;
    if (fs_.listNames(dir, names) != os::OS_OK) return std::string();
    std::string want = LOWER(name), best;
    bool found = false;
    for (const std::string& n : names) {
      // Taking the smallest name makes the choice independent of the listing order: of "Cust.dbf"
      // and "CUST.DBF" the second wins.
      if (LOWER(n) == want && (!found || n < best)) {
        best = n;
        found = true;
      }
    }
    return found ? best : std::string();
  };
  if (present(path)) return path;
  // Walk the components, matching each without regard to case.
  std::string out;
  size_t i = 0;
  if (path[0] == '/') {
    out = "/";
    i = 1;
  }
  // i may equal the size when the path ends in a slash; substr then gives an empty last component
  // and the loop stops.
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    std::string comp = path.substr(i, next == std::string::npos ? std::string::npos : next - i);
    bool last = next == std::string::npos;
    if (!comp.empty()) {
      // When case matters on disk and only "DATA/Cust.dbf" exists, "data/cust.dbf" first makes out
      // "DATA"; the next candidate is "DATA/cust.dbf", which is matched as "Cust.dbf". Each
      // listing so uses the folder's real spelling.
      std::string cand = joinPath(out, comp);
      if (comp != "." && comp != ".." && !present(cand)) {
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
    os::FileInfo info;
    return fs_.status(p, info) == os::OS_OK && (wantDirsToo || !info.isDirectory);
  };
  std::vector<std::string> dirs;
  std::string def = settings_.text(SET_DEFAULT);
  // An empty entry stands for the current directory, because joinPath() then returns the bare
  // name.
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
  // A name with a folder in it is taken as it stands; only a bare name is searched for.
  if (conv.find('/') != std::string::npos) return resolve(conv);
  std::string p = findAlongPath(conv, true);
  if (!p.empty()) return p;
  std::string def = settings_.text(SET_DEFAULT);
  return def.empty() ? conv : joinPath(convert(def), conv);
}

Opened Files::open(std::string_view name, int mode) {
  std::string path = locate(name);
  if (path.empty()) return failedOpen(os::OS_NOT_FOUND);
  std::unique_ptr<os::File> f;
  if (int code = fs_.open(path, accessOf(mode), shareOf(mode), f)) return failedOpen(code);
  return adopt(std::move(f));
}

Opened Files::create(std::string_view name, bool shared) {
  std::string conv = convert(name);
  if (conv.empty() || conv.back() == '/') return failedOpen(os::OS_INVALID_NAME);
  std::unique_ptr<os::File> f;
  // A new file goes where the name says: neither the default directory nor SET_PATH is consulted,
  // unlike in open().
  if (int code = fs_.create(resolve(conv), shared ? os::Share::Shared : os::Share::Exclusive, f))
    return failedOpen(code);
  return adopt(std::move(f));
}

Opened Files::createNew(std::string_view name) {
  std::string conv = convert(name);
  if (conv.empty() || conv.back() == '/') return failedOpen(os::OS_INVALID_NAME);
  std::unique_ptr<os::File> f;
  if (int code = fs_.createNew(resolve(conv), os::Share::Exclusive, f)) return failedOpen(code);
  return adopt(std::move(f));
}

FileStatus Files::syncDirectoryOf(std::string_view name) {
  std::string path = resolve(convert(name));
  size_t slash = path.find_last_of('/');
  // For "/a.txt" the slash is at 0, and keeping one character leaves the root "/" instead of an
  // empty name.
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  return done(fs_.syncDirectory(dir));
}

Opened Files::createTemp(std::string& path) {
  std::unique_ptr<os::File> f;
  if (int code = fs_.createTemp(path, f)) return failedOpen(code);
  return adopt(std::move(f));
}

FileStatus Files::removeTemp(const std::string& path) { return done(fs_.remove(path)); }

int64_t Files::read(int h, void* buf, int64_t n) {
  if (n <= 0) return 0;
  os::File* f = file(h);
  if (!f) return -1;
  os::IoResult r = f->read(buf, n);
  error_ = r.error;
  // Bytes that arrived before an error are still returned, with the failure in error_; -1 is kept
  // for a read that got nothing.
  return r.error && r.bytes == 0 ? -1 : r.bytes;
}

os::IoResult Files::readAt(int h, int64_t pos, void* buf, int64_t n) {
  if (n <= 0) return {};
  os::File* f = file(h);
  if (!f) return {0, error_};
  os::IoResult r = f->readAt(pos, buf, n);
  error_ = r.error;
  return r;
}

int64_t Files::write(int h, const void* buf, int64_t n) {
  os::File* f = file(h);
  if (!f) return -1;
  if (n == 0) {
    // A write of nothing cuts the file at the current position.
    int64_t pos = 0;
    int code = f->seek(0, os::Whence::Current, pos);
    if (code == os::OS_OK) code = f->truncate(pos);
    return done(code) ? 0 : -1;
  }
  os::IoResult r = f->write(buf, n);
  error_ = r.error;
  // A failed write returns its byte count too, not -1, so callers compare the result with n.
  return r.bytes;
}

os::IoResult Files::writeAt(int h, int64_t pos, const void* buf, int64_t n) {
  os::File* f = file(h);
  if (!f) return {0, error_};
  os::IoResult r = f->writeAt(pos, buf, n);
  error_ = r.error;
  return r;
}

int64_t Files::seek(int h, int64_t offset, int from) {
  os::File* f = file(h);
  if (!f) return -1;
  os::Whence whence = from == FS_RELATIVE ? os::Whence::Current : from == FS_END ? os::Whence::End : os::Whence::Begin;
  int64_t pos = 0;
  return done(f->seek(offset, whence, pos)) ? pos : -1;
}

os::IoResult Files::size(int h) {
  os::File* f = file(h);
  if (!f) return {0, error_};
  int64_t size = 0;
  const int code = f->size(size);
  error_ = code;
  return {code ? 0 : size, code};
}

FileStatus Files::truncate(int h, int64_t length) {
  os::File* f = file(h);
  return f ? done(f->truncate(length)) : FileStatus(error_);
}

FileStatus Files::commit(int h) {
  os::File* f = file(h);
  return f ? done(f->commit()) : FileStatus(error_);
}

FileStatus Files::close(int h) {
  os::File* f = file(h);
  if (!f) return error_;
  int code = f->close();
  // The slot is freed even when the close failed. The handle must not be used again, since adopt()
  // may give its number to another file.
  open_[size_t(h)].reset();
  return done(code);
}

FileStatus Files::erase(std::string_view name) {
  std::string conv = convert(name);
  if (conv.empty()) return done(os::OS_NOT_FOUND);
  return done(fs_.remove(resolve(conv)));
}

FileStatus Files::kindOf(std::string_view name, os::EntryKind& kind) {
  std::string conv = convert(name);
  if (conv.empty()) {
    kind = os::EntryKind::Missing;
    return done(os::OS_OK);
  }
  return done(fs_.entryKind(resolve(conv), kind));
}

FileStatus Files::rename(std::string_view from, std::string_view to) {
  // Only the source is matched against existing entries. Resolving the target as well would turn
  // "A.TXT" back into an existing "a.txt", and a rename could not change just the case.
  return done(fs_.rename(resolve(convert(from)), convert(to)));
}

bool Files::exists(std::string_view name) const {
  if (name.empty() || name.size() >= 255) return false;
  std::string conv = convert(name);
  if (conv.empty() || conv.back() == '/') return false;
  size_t slash = conv.find_last_of('/');
  std::string file = slash == std::string::npos ? conv : conv.substr(slash + 1);
  if (hasWild(file)) {
    // A pattern is answered from the one directory that directory() lists, while a bare plain name
    // is sought along the whole path.
    for (const auto& e : directory(conv, false))
      if (!e.isDirectory) return true;
    return false;
  }
  if (slash == std::string::npos) return !findAlongPath(conv, false).empty();
  return isFile(resolve(conv));
}

std::vector<DirEntry> Files::directory(std::string_view pattern, bool withDirs) const {
  std::vector<DirEntry> out;
  std::string conv = convert(pattern);
  size_t slash = conv.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string() : conv.substr(0, slash + 1);
  std::string pat = slash == std::string::npos ? conv : conv.substr(slash + 1);
  if (pat.empty()) pat = "*";
  // Drops the trailing slash, except that "/" alone must stay the root.
  std::string realDir = dir.empty() ? std::string(".") : resolve(dir.substr(0, dir.size() - (dir.size() > 1 ? 1 : 0)));
  if (dir.empty()) {
    std::string def = settings_.text(SET_DEFAULT);
    if (!def.empty()) realDir = resolve(convert(def));
  }
  std::vector<DirEntry> entries;
  if (fs_.list(realDir, entries) != os::OS_OK) return out;
  for (DirEntry& e : entries) {
    if (!wildMatch(pat, e.name)) continue;
    if (e.isDirectory && !withDirs) continue;
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

int Files::makeDirectory(std::string_view name) {
  const std::string path = resolve(convert(name));
  if (path.empty()) return os::OS_PATH_NOT_FOUND;
  return fs_.makeDirectory(path);
}

// A busy range is tried again after pauses of 1, 2, 4 ms and so on, capped at kLockPauseMaxMs. Any
// other code, a call without wait or a waiter that answers false ends the loop with the last code.
// The waiter may also throw; the try before it was refused, so no lock is left behind.
FileStatus Files::lock(int h, uint64_t offset, uint64_t length, bool exclusive, bool wait) {
  for (int pause = 1;; pause = std::min(2 * pause, kLockPauseMaxMs)) {
    // Looked up at every try: the waiter runs the program's code.
    os::File* f = file(h);
    if (!f) return error_;
    const int code = f->lock(offset, length, exclusive, false);
    if (code != os::OS_LOCK_VIOLATION || !wait || !waiter_(pause)) return done(code);
  }
}

FileStatus Files::unlock(int h, uint64_t offset, uint64_t length) {
  os::File* f = file(h);
  return f ? done(f->unlock(offset, length)) : FileStatus(error_);
}
