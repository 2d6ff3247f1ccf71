// The file system on Windows.
//
// Share modes are the system's own (CreateFileW's share mode): Exclusive
// shares nothing, DenyWrite shares reading, Shared shares reading and
// writing. Deleting is never shared (no FILE_SHARE_DELETE), so a file held
// open anywhere cannot be deleted or renamed over (32), as the contract
// asks; sharing it would let another program delete a table or report file
// under an open that holds it, and would not help our own deletes, which
// only the other program's share mode decides. Byte-range locks are
// LockFileEx locks, which belong to the handle: two opens of one table in
// this program hold separate locks. Commit is FlushFileBuffers.
//
// A delete or rename refused for a moment (another program looking at a
// file just written) is tried again for about a second and a half
// (os/win32/held_retry.h) before the refusal is answered.
//
// Positions: every read and write names its offset (OVERLAPPED on a
// synchronous handle), and the current position is kept here rather than in
// the handle, so readAt and writeAt leave it alone without a seek back.
//
// Names are code page 852 bytes, widened for the system (os/win32/wide_text.h).
#include "os/file_system.h"

#include <windows.h>

#include <algorithm>

#include "os/portable/positioned_file.h"
#include "os/sleep.h"
#include "os/win32/held_retry.h"
#include "os/win32/wide_text.h"
#include "os/win32/win32_errors.h"

namespace os {
namespace {

using win32::lastDosCode;
using win32::narrow;
using win32::widen;

// One system call moves at most this much; larger requests loop.
constexpr int64_t kChunk = int64_t(1) << 30;

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = DWORD(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = DWORD(offset >> 32);
  return ov;
}

class Win32File final : public PositionedFile {
 public:
  explicit Win32File(HANDLE h) : h_(h) {}
  ~Win32File() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  IoResult readAt(int64_t pos, void* buf, int64_t n) override {
    IoResult r;
    if (h_ == INVALID_HANDLE_VALUE) return {0, OS_INVALID_HANDLE};
    char* p = static_cast<char*>(buf);
    while (r.bytes < n) {
      OVERLAPPED ov = at(uint64_t(pos + r.bytes));
      DWORD got = 0;
      if (!ReadFile(h_, p + r.bytes, DWORD(std::min(n - r.bytes, kChunk)), &got, &ov)) {
        // Reading at or past the end with an offset is an error only in name.
        if (GetLastError() != ERROR_HANDLE_EOF) r.error = lastDosCode();
        break;
      }
      if (got == 0) break;
      r.bytes += got;
    }
    return r;
  }

  IoResult writeAt(int64_t pos, const void* buf, int64_t n) override {
    IoResult r;
    if (h_ == INVALID_HANDLE_VALUE) return {0, OS_INVALID_HANDLE};
    const char* p = static_cast<const char*>(buf);
    while (r.bytes < n) {
      OVERLAPPED ov = at(uint64_t(pos + r.bytes));
      DWORD put = 0;
      if (!WriteFile(h_, p + r.bytes, DWORD(std::min(n - r.bytes, kChunk)), &put, &ov)) {
        r.error = lastDosCode();
        break;
      }
      if (put == 0) {  // nothing taken and no reason given: a full disk
        r.error = OS_NO_SPACE;
        break;
      }
      r.bytes += put;
    }
    return r;
  }

  int seek(int64_t offset, Whence from, int64_t& pos) override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    int64_t base = 0;
    if (from == Whence::Current) base = pos_;
    if (from == Whence::End) {
      if (int code = size(base)) return code;
    }
    if (base + offset < 0) return win32::dosCodeFromWin32(ERROR_NEGATIVE_SEEK);
    pos_ = base + offset;
    pos = pos_;
    return OS_OK;
  }

  int size(int64_t& size) override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    LARGE_INTEGER s{};
    if (!GetFileSizeEx(h_, &s)) return lastDosCode();
    size = s.QuadPart;
    return OS_OK;
  }

  int truncate(int64_t length) override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    // The handle's own pointer is not the current position (pos_), so it may
    // be moved freely.
    LARGE_INTEGER to{};
    to.QuadPart = length;
    if (!SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) || !SetEndOfFile(h_)) return lastDosCode();
    return OS_OK;
  }

  int commit() override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    return FlushFileBuffers(h_) ? OS_OK : lastDosCode();
  }

  int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    OVERLAPPED ov = at(offset);
    DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(h_, flags, 0, DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &ov)) return OS_OK;
    return lastDosCode();
  }

  int unlock(uint64_t offset, uint64_t length) override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    OVERLAPPED ov = at(offset);
    if (UnlockFileEx(h_, 0, DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &ov)) return OS_OK;
    return lastDosCode();
  }

  int close() override {
    if (h_ == INVALID_HANDLE_VALUE) return OS_INVALID_HANDLE;
    const BOOL ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok ? OS_OK : lastDosCode();
  }

 private:
  HANDLE h_;
};

DWORD shareMode(Share share) {
  switch (share) {
    case Share::Exclusive: return 0;
    case Share::DenyWrite: return FILE_SHARE_READ;
    case Share::Shared: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}

DWORD accessMode(Access access) {
  switch (access) {
    case Access::Read: return GENERIC_READ;
    case Access::Write: return GENERIC_WRITE;
    case Access::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// Paths the system hands back use "/" between directories, as the portable
// layer splits them.
std::string portablePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

class Win32FileSystem final : public FileSystem {
 public:
  int open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) override {
    return openHandle(path, accessMode(access), shareMode(share), OPEN_EXISTING, file);
  }

  int create(const std::string& path, Share share, std::unique_ptr<File>& file) override {
    // Not CREATE_ALWAYS: the file is emptied only once the share mode is
    // granted (a refused open never reaches SetEndOfFile), and CREATE_ALWAYS
    // also refuses hidden files.
    std::unique_ptr<File> f;
    if (int code = openHandle(path, GENERIC_READ | GENERIC_WRITE, shareMode(share), OPEN_ALWAYS, f)) return code;
    if (int code = f->truncate(0)) return code;
    file = std::move(f);
    return OS_OK;
  }

  int createNew(const std::string& path, Share share, std::unique_ptr<File>& file) override {
    // CREATE_NEW tests and creates in one step; a taken name answers 80.
    return openHandle(path, GENERIC_READ | GENERIC_WRITE, shareMode(share), CREATE_NEW, file);
  }

  int syncDirectory(const std::string& dir) override {
    // Windows keeps a directory's entries with the file's own commit
    // (FlushFileBuffers); there is nothing more to sync.
    FileInfo info;
    if (int code = status(dir.empty() ? "." : dir, info)) return code;
    return info.isDirectory ? OS_OK : OS_PATH_NOT_FOUND;
  }

  int createTemp(std::string& path, std::unique_ptr<File>& file) override {
    wchar_t dir[MAX_PATH + 1];
    const DWORD len = GetTempPathW(MAX_PATH + 1, dir);
    if (len == 0 || len > MAX_PATH) return lastDosCode();
    wchar_t name[MAX_PATH + 1];
    // Makes the file under a name no other program has, so nothing can race
    // us to it.
    if (GetTempFileNameW(dir, L"mkd", 0, name) == 0) return lastDosCode();
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const int code = lastDosCode();
      DeleteFileW(name);
      return code;
    }
    bool lossless = true;
    std::string narrowName = narrow(name, &lossless);
    if (!lossless) {
      // A temporary directory whose name the code page cannot write (a user
      // name in another script) goes by its short name, which is plain ASCII
      // where the volume keeps short names; where it keeps none the path
      // comes back long, and the file cannot be named.
      wchar_t shortName[MAX_PATH + 1];
      const DWORD n = GetShortPathNameW(name, shortName, MAX_PATH + 1);
      lossless = n != 0 && n <= MAX_PATH;
      if (lossless) narrowName = narrow(shortName, &lossless);
      if (!lossless) {
        CloseHandle(h);
        DeleteFileW(name);
        return OS_INVALID_NAME;
      }
    }
    file = std::make_unique<Win32File>(h);
    path = portablePath(std::move(narrowName));
    return OS_OK;
  }

  int remove(const std::string& path) override {
    const std::wstring name = widen(path);
    return win32::dosCodeFromWin32(win32::retryWhileHeld(
        [&] { return DeleteFileW(name.c_str()) ? DWORD(ERROR_SUCCESS) : GetLastError(); },
        [&] { return hasAttribute(name, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY); }, pause));
  }

  int rename(const std::string& from, const std::string& to) override {
    const std::wstring source = widen(from), target = widen(to);
    return win32::dosCodeFromWin32(win32::retryWhileHeld(
        [&] {
          return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? DWORD(ERROR_SUCCESS)
                                                                                        : GetLastError();
        },
        [&] { return hasAttribute(target, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY); }, pause));
  }

  int status(const std::string& path, FileInfo& info) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return lastDosCode();
    info.size = (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return OS_OK;
  }

  int list(const std::string& dir, std::vector<DirEntry>& entries) override {
    return forEach(dir, [&](const WIN32_FIND_DATAW& d, std::string name) {
      entries.push_back({std::move(name), (int64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow,
                         (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    });
  }

  int listNames(const std::string& dir, std::vector<std::string>& names) override {
    return forEach(dir, [&](const WIN32_FIND_DATAW&, std::string name) { names.push_back(std::move(name)); });
  }

  int makeDirectory(const std::string& path) override {
    return CreateDirectoryW(widen(path).c_str(), nullptr) ? OS_OK : lastDosCode();
  }

 private:
  // Whether the entry exists and has one of the attributes: an access
  // denied to a directory or a read-only file is not a moment's refusal.
  static bool hasAttribute(const std::wstring& name, DWORD mask) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & mask) != 0;
  }

  static void pause(unsigned long ms) { sleepMs(int(ms)); }

  static int openHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                        std::unique_ptr<File>& file) {
    HANDLE h = CreateFileW(widen(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastDosCode();
    file = std::make_unique<Win32File>(h);
    return OS_OK;
  }

  // Calls `fn` for every entry of `dir` but "." and "..".
  template <typename Fn>
  static int forEach(const std::string& dir, Fn fn) {
    std::wstring pattern = widen(dir.empty() ? "." : dir);
    if (pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW d{};
    HANDLE f = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &d, FindExSearchNameMatch, nullptr, 0);
    if (f == INVALID_HANDLE_VALUE) {
      // A directory with nothing in it at all (a drive's root) is not an
      // error.
      return GetLastError() == ERROR_FILE_NOT_FOUND ? OS_OK : lastDosCode();
    }
    do {
      const std::wstring_view name = d.cFileName;
      std::string narrowName;
      if (name != L"." && name != L".." && win32::entryName(name, d.cAlternateFileName, narrowName))
        fn(d, std::move(narrowName));
    } while (FindNextFileW(f, &d));
    const DWORD end = GetLastError();
    FindClose(f);
    return end == ERROR_NO_MORE_FILES ? OS_OK : win32::dosCodeFromWin32(end);
  }
};

}  // namespace

FileSystem& defaultFileSystem() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace os
