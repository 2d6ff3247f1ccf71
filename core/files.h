// Files: the only way above the platform layer reaches the file system.
//
// Every name passes the conversion of settings 112 (trim blanks), 107 (the
// directory separator, "\" by default, turned into "/"), 105 and 106 (case of
// the name part and the directory part). The Parts assume a case-insensitive
// file system: when a converted name does not exist exactly, an existing entry
// of its directory that matches it without regard to case is used (the first
// in name order when several do). New files take the converted name.
//
// Share modes follow the original platform: an exclusive open takes
// flock(LOCK_EX|LOCK_NB), a shared one flock(LOCK_SH|LOCK_NB); a conflict is
// the sharing violation, OS code 32. Deleting a file that another open holds
// fails the same way, so a report file kept open elsewhere survives.
// Byte-range locks are open-file-description locks, so two opens of one file
// in one process hold separate locks, as two work areas must.
//
// Errors are DOS-style codes (2 not found, 3 path not found, 5 access denied,
// 32 sharing violation, ...) kept for error() after each call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// DOS-style OS codes used in error reports.
enum OsCode : int {
  OS_OK = 0,
  OS_NOT_FOUND = 2,
  OS_PATH_NOT_FOUND = 3,
  OS_TOO_MANY_OPEN = 4,
  OS_ACCESS_DENIED = 5,
  OS_INVALID_HANDLE = 6,
  OS_NO_SPACE = 39,
  OS_SHARING_VIOLATION = 32,
  OS_LOCK_VIOLATION = 33,
  OS_FILE_EXISTS = 80,
  OS_INVALID_NAME = 123,
  OS_GENERAL = 31,
};

struct DirEntry {
  std::string name;  // as stored on disk
  int64_t size = 0;
  bool isDirectory = false;
};

class Files {
 public:
  explicit Files(const Settings& settings);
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

  // FOPEN: handle >= 0, or -1 with error() set. Looks the name up with locate().
  int open(std::string_view name, int mode);
  // FCREATE: creates or empties the file, opened read-write and exclusive
  // unless `shared`. Does not look along the search path.
  int create(std::string_view name, bool shared = false);
  // Creates a new file that does not exist yet in the system's temporary
  // directory; its path goes to `path`.
  int createTemp(std::string& path);
  // Deletes a file made by createTemp(); the path is taken as it is, without
  // the name conversion (the random part of the name has capitals).
  bool removeTemp(const std::string& path);

  int64_t read(int h, void* buf, int64_t n);          // bytes read, -1 on error
  int64_t readAt(int h, int64_t pos, void* buf, int64_t n);
  int64_t write(int h, const void* buf, int64_t n);   // bytes written; n == 0 cuts the file at the position
  int64_t writeAt(int h, int64_t pos, const void* buf, int64_t n);
  int64_t seek(int h, int64_t offset, int from);      // new position, -1 on error
  int64_t size(int h);                                // -1 on error
  bool truncate(int h, int64_t length);
  bool commit(int h);                                 // fdatasync
  bool close(int h);

  // FERASE: false with error() set; a file held open elsewhere answers 32.
  bool erase(std::string_view name);
  bool rename(std::string_view from, std::string_view to);

  // FILE(): true when a file (not a directory) of that name exists; wildcards
  // * and ? match within the directory. Empty names, names of 255 or more
  // characters and names ending with a separator are never found. A name
  // without a directory is looked for in the default directory, then along
  // the search path.
  bool exists(std::string_view name) const;

  // DIRECTORY(): entries matching a pattern (wildcards in the name part).
  // Directories are included only when `withDirs`.
  std::vector<DirEntry> directory(std::string_view pattern, bool withDirs = false) const;

  // Byte-range locks on an open handle. `wait` blocks until granted.
  bool lock(int h, uint64_t offset, uint64_t length, bool exclusive, bool wait);
  bool unlock(int h, uint64_t offset, uint64_t length);

  // The code of the last failed operation (FERROR), 0 after success.
  int error() const { return error_; }

  // Direct access for the terminal and printer layers that need the fd.
  int fd(int h) const;

 private:
  std::string findAlongPath(std::string_view converted, bool wantDirsToo) const;
  const Settings& settings_;
  mutable int error_ = 0;
};

// Maps an errno value to the DOS-style code used in error reports.
int dosCodeFromErrno(int err);
// Matches a name against a pattern with * and ?, case-insensitively.
bool wildMatch(std::string_view pattern, std::string_view name);
