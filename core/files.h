// Files: the only way above the operating-system layer reaches the file
// system. Portable: the system calls live behind os::FileSystem
// (os/file_system.h), which this service is given.
//
// Every name passes the conversion of settings 112 (trim blanks), 107 (the
// directory separator, "\" by default, turned into "/"), 105 and 106 (case of
// the name part and the directory part). The Parts assume a case-insensitive
// file system: when a converted name does not exist exactly, an existing entry
// of its directory that matches it without regard to case is used (the first
// in name order when several do). New files take the converted name.
//
// Handles are small numbers as FOPEN gives them, kept in a table of open
// files; closing the service closes whatever is still open.
//
// Share modes follow the original platform: FO_EXCLUSIVE, FO_DENYWRITE and
// FO_DENYREAD refuse other opens, FO_SHARED (and compatibility mode) lets
// them share; a conflict is the sharing violation, OS code 32. Deleting a
// file that another open holds fails the same way, so a report file kept open
// elsewhere survives. Byte-range locks belong to one open, so two opens of
// one file in one process hold separate locks, as two work areas must.
//
// Every operation answers its own outcome: the handle or the DOS-style code
// (os/oscodes.h) of its failure, so a caller never has to ask afterwards,
// when something in between may have touched a file. The sequential
// transfers (read, write, seek) answer a count as FREAD, FWRITE and FSEEK
// do; error() keeps the code of the last call that touched a file, as FERROR
// gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"
#include "os/oscodes.h"

class Settings;

// Open modes as FOPEN takes them: access in the low bits, sharing in 0x70.
enum FileOpenMode : int {
  FO_READ = 0x00,
  FO_WRITE = 0x01,
  FO_READWRITE = 0x02,
  FO_COMPAT = 0x00,     // treated as shared (deny none)
  FO_EXCLUSIVE = 0x10,  // deny read and write
  FO_DENYWRITE = 0x20,
  FO_DENYREAD = 0x30,
  FO_DENYNONE = 0x40,
  FO_SHARED = 0x40,
};

enum FileSeek : int { FS_SET = 0, FS_RELATIVE = 1, FS_END = 2 };

using DirEntry = os::DirEntry;

// The outcome of a file operation: 0 when it succeeded, else the DOS-style
// code of its failure.
class FileStatus {
 public:
  constexpr FileStatus(int code = os::OS_OK) : code_(code) {}
  explicit operator bool() const { return code_ == os::OS_OK; }
  bool ok() const { return code_ == os::OS_OK; }
  int code() const { return code_; }

 private:
  int code_;
};

// The code of a transfer that moved fewer bytes than asked: its own, or
// OS_GENERAL when the system named none (the file shrank meanwhile).
inline int shortfallCode(const os::IoResult& r) { return r.error ? r.error : os::OS_GENERAL; }
// Success when a transfer moved all `want` bytes.
inline FileStatus transferred(const os::IoResult& r, int64_t want) {
  return r.bytes == want ? FileStatus() : FileStatus(shortfallCode(r));
}

// The size that size() answered, -1 when the system could not tell.
inline int64_t sizeOrNone(const os::IoResult& size) { return size.error ? -1 : size.bytes; }

// What an operation that opens a file answers: a handle >= 0, or -1 and
// the code of the failure.
struct Opened {
  int handle = -1;
  int code = os::OS_OK;
  explicit operator bool() const { return handle >= 0; }
  bool ok() const { return handle >= 0; }
};

class Files {
 public:
  explicit Files(const Settings& settings, os::FileSystem& fs = os::defaultFileSystem());
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // The name after settings 112, 107, 105 and 106, with "/" as separator.
  std::string convert(std::string_view name) const;
  // The OS path of a converted name: the exact name when it exists, else a
  // case-insensitive match in its directory, else the converted name.
  std::string resolve(std::string_view name) const;
  // Looks a name up for opening: a name with a directory is taken as is;
  // otherwise the default directory (setting 7), then each directory of the
  // search path (setting 6, separated by ";" or ","). Answers the path found,
  // or the name in the default directory when found nowhere.
  std::string locate(std::string_view name) const;

  // FOPEN. Looks the name up with locate().
  Opened open(std::string_view name, int mode);
  // FCREATE: creates or empties the file, opened read-write and exclusive
  // unless `shared`. Does not look along the search path.
  Opened create(std::string_view name, bool shared = false);
  // Creates a file that must not exist yet (error 80 when it does), opened
  // read-write and exclusive. Does not look along the search path.
  Opened createNew(std::string_view name);
  // Makes the entries of the directory that holds `name` (after conversion)
  // durable: a file created or deleted there survives a power cut.
  FileStatus syncDirectoryOf(std::string_view name);
  // Creates a new file that does not exist yet in the system's temporary
  // directory; its path goes to `path`.
  Opened createTemp(std::string& path);
  // Deletes a file made by createTemp(); the path is taken as it is, without
  // the name conversion (the random part of the name has capitals).
  FileStatus removeTemp(const std::string& path);

  int64_t read(int h, void* buf, int64_t n);          // bytes read, -1 on error
  int64_t write(int h, const void* buf, int64_t n);   // bytes written; n == 0 cuts the file at the position
  int64_t seek(int h, int64_t offset, int from);      // new position, -1 on error
  // Positional transfers: the bytes moved, and the code when fewer than asked
  // (0 with fewer bytes read is the end of the file).
  os::IoResult readAt(int h, int64_t pos, void* buf, int64_t n);
  os::IoResult writeAt(int h, int64_t pos, const void* buf, int64_t n);
  os::IoResult size(int h);                           // the size in `bytes`
  FileStatus truncate(int h, int64_t length);
  FileStatus commit(int h);                           // data on the disk, not only in the cache
  FileStatus close(int h);

  // FERASE: a file held open elsewhere answers 32.
  FileStatus erase(std::string_view name);
  FileStatus rename(std::string_view from, std::string_view to);
  // What the entry of that name (found as erase() finds it) is by itself,
  // a link not followed: Missing when there is none. A failure when the
  // system cannot tell.
  FileStatus kindOf(std::string_view name, os::EntryKind& kind);

  // FILE(): true when a file (not a directory) of that name exists; wildcards
  // * and ? match within the directory. Empty names, names of 255 or more
  // characters and names ending with a separator are never found. A name
  // without a directory is looked for in the default directory, then along
  // the search path.
  bool exists(std::string_view name) const;

  // DIRECTORY(): entries matching a pattern (wildcards in the name part), in
  // name order. Directories are included only when `withDirs`.
  std::vector<DirEntry> directory(std::string_view pattern, bool withDirs = false) const;

  // MAKEDIR: creates one directory; the name passes the conversion and an
  // existing one is found without regard to case. Answers 0 or the OS code
  // (not kept for error(): callers that do not care ignore it).
  int makeDirectory(std::string_view name);

  // Byte-range locks on an open handle. Without `wait` a conflicting lock
  // fails at once with 33. With it the lock is tried again and again, the
  // lock waiter pausing between two tries (1 ms at first, doubling up to
  // kLockPauseMaxMs), until it is granted or the waiter gives up (33) or
  // ends the program. The system is never left to wait by itself: a lock it
  // waits for could not be ended by the break key or a closed window.
  FileStatus lock(int h, uint64_t offset, uint64_t length, bool exclusive, bool wait);
  FileStatus unlock(int h, uint64_t offset, uint64_t length);

  // Between two tries of a waiting lock: pauses about `ms` milliseconds and
  // answers whether to try again. It may also end the program (a user break
  // throws ProgramEnd). The default pauses and goes on; the runtime installs
  // one that looks at the user break (core/core_runtime.h).
  using LockWaiter = std::function<bool(int ms)>;
  void setLockWaiter(LockWaiter waiter) { waiter_ = std::move(waiter); }
  static constexpr int kLockPauseMaxMs = 50;

  // The code of the last call that touched a file (FERROR), 0 after success.
  int error() const { return error_; }

 private:
  // The open file of a handle; nullptr (with error 6 set) for a bad one.
  os::File* file(int h);
  Opened adopt(std::unique_ptr<os::File> file);
  // Keeps `code` for error() and answers it.
  FileStatus done(int code);
  Opened failedOpen(int code);
  bool isFile(const std::string& path) const;
  std::string findAlongPath(std::string_view converted, bool wantDirsToo) const;

  const Settings& settings_;
  os::FileSystem& fs_;
  std::vector<std::unique_ptr<os::File>> open_;  // index = handle
  LockWaiter waiter_;
  int error_ = 0;  // set by every call that touches a file, never by a query
};

// Closes a handle of the file service however the scope that opened it ends.
// Move-only; close() answers the result where it matters.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(Files& files, int h) : files_(&files), h_(h) {}
  FileHandle(Files& files, Opened opened) : files_(&files), h_(opened.handle) {}
  ~FileHandle() { close(); }
  FileHandle(FileHandle&& o) noexcept : files_(o.files_), h_(o.release()) {}
  FileHandle& operator=(FileHandle&& o) noexcept {
    if (this != &o) {
      close();
      files_ = o.files_;
      h_ = o.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return h_; }
  bool ok() const { return h_ >= 0; }
  // Closes now; success when there was nothing to close.
  FileStatus close() {
    if (h_ < 0 || !files_) return {};
    int h = release();
    return files_->close(h);
  }
  // Gives the handle up without closing it.
  int release() {
    int h = h_;
    h_ = -1;
    return h;
  }

 private:
  Files* files_ = nullptr;
  int h_ = -1;
};

// Matches a name against a pattern with * and ?, case-insensitively.
bool wildMatch(std::string_view pattern, std::string_view name);
