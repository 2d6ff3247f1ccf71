// The file system, as the portable file service (core/files.h) reaches it.
//
// Paths: the portable layer has already applied the file-name settings, the
// search path and the case-insensitive lookup, so a path here is used as it
// is. "/" separates directories (a Windows backend accepts it as Windows
// does); a path without a leading "/" (or a drive) is relative to the current
// directory.
//
// Names are code page 852 bytes, as the procedures hold every text (a name
// typed in an entry field may carry Polish letters). Each backend stores
// them in its system's encoding and hands names back in code page 852:
//   - POSIX stores UTF-8 (os/portable/utf8_names.h). ASCII is the same in both, so
//     ASCII names, the data files' among them, reach the system unchanged.
//   - Windows converts code page 852 to and from the wide-character names.
//     An entry whose name has a character the code page lacks is listed by
//     its short (8.3) name where the volume keeps one the code page can
//     write, and left out of listings where it keeps none: a name with '?'
//     in place of the letter would name no file, or another one.
// A stored name with no code page 852 form (not UTF-8, or with a character
// the code page lacks) is handed back byte for byte, and a path that does
// not exist in the system's encoding but does exist byte for byte as given
// is used so: a file stored under its code page bytes by another program is
// found, opened, replaced and deleted under the name a listing gives, and is
// never doubled by a second file of the same name.
//
// Errors: every call answers a DOS-style code from os/oscodes.h, 0 (OS_OK)
// for success; outputs are valid only on success.
//
// Sharing follows the platform the procedures were written for: an open
// states what it lets other opens of the same file do (Share), and an open
// or a delete that another open's share mode excludes fails with 32, whether
// that other open belongs to this program or another one.
//
// Threads: one thread uses a File at a time; the FileSystem itself keeps no
// state between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/oscodes.h"

namespace os {

enum class Access { Read, Write, ReadWrite };

// What an open allows every other open of the file.
//   Exclusive  no other open at all.
//   DenyWrite  other opens may only read. (POSIX has no such lock: there it
//              is Exclusive.)
//   Shared     other opens may read and write; only their Exclusive and
//              DenyWrite are refused.
enum class Share { Exclusive, DenyWrite, Shared };

enum class Whence { Begin, Current, End };

// What a read or write moved, and the code that stopped it early. A read
// that answers fewer bytes than asked with error 0 met the end of the file.
struct IoResult {
  int64_t bytes = 0;
  int error = OS_OK;
};

struct FileInfo {
  int64_t size = 0;
  bool isDirectory = false;
};

// What an entry is by itself: a link is Other, whether or not it leads
// anywhere, as are devices, pipes and sockets.
enum class EntryKind { Missing, File, Directory, Other };

struct DirEntry {
  std::string name;  // in code page 852 (see Names above)
  int64_t size = 0;
  bool isDirectory = false;
};

// An open file, owned through the unique_ptr the FileSystem hands out.
// Destroying it closes the file; a close error is then lost, so call close()
// where the result matters.
class File {
 public:
  File() = default;
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads `n` bytes at the current position and moves it, repeating short
  // reads until `n` bytes came, the file ended or an error stopped it.
  virtual IoResult read(void* buf, int64_t n) = 0;
  // The same at an absolute position; the current position stays.
  virtual IoResult readAt(int64_t pos, void* buf, int64_t n) = 0;
  // Writes all `n` bytes at the current position and moves it; fewer only
  // with an error (39 when the disk is full).
  virtual IoResult write(const void* buf, int64_t n) = 0;
  // The same at an absolute position; the current position stays. Writing
  // past the end extends the file.
  virtual IoResult writeAt(int64_t pos, const void* buf, int64_t n) = 0;
  // Moves the current position (64-bit; past the end is allowed) and puts
  // the new one into `pos`.
  virtual int seek(int64_t offset, Whence from, int64_t& pos) = 0;
  virtual int size(int64_t& size) = 0;
  // Cuts the file to `length` bytes (or extends it with zero bytes); the
  // current position stays.
  virtual int truncate(int64_t length) = 0;
  // Answers only when what was written is on the disk, not just in the
  // system's cache.
  virtual int commit() = 0;
  // Locks the byte range [offset, offset + length) for this open. Ranges may
  // lie far beyond the end of the file (lock schemes use offsets near and
  // above 4 GiB). Locks of two opens of one file conflict even inside one
  // program, as two work areas on one table must. A shared (not exclusive)
  // lock coexists with other shared ones. With `wait` the call blocks until
  // the range is granted; without, a conflicting lock answers 33 at once.
  // (The file service waits by trying again without `wait`, so that a break
  // can end the wait: core/files.h.)
  virtual int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) = 0;
  // Releases a range locked before by this open, with the same bounds.
  virtual int unlock(uint64_t offset, uint64_t length) = 0;
  // Closes the file and answers the result; the share mode and every
  // byte-range lock of this open end with it. Later calls answer 6.
  virtual int close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file. 2 when it is missing, 3 when a directory of the
  // path is missing, 5 for a directory or without permission, 32 when the
  // share mode conflicts with another open.
  virtual int open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) = 0;
  // Opens the file for reading and writing, creating it when it is missing,
  // and empties it, but only once the share mode is granted: a file another
  // open holds is refused with 32 and keeps its bytes. 3 when the directory
  // is missing.
  virtual int create(const std::string& path, Share share, std::unique_ptr<File>& file) = 0;
  // Creates a file that must not exist yet, open for reading and writing
  // with the given share mode: 80 when an entry of that name exists (its
  // bytes untouched), 3 when the directory is missing. The test and the
  // creation are one step, so of two programs racing for the name only one
  // gets it.
  virtual int createNew(const std::string& path, Share share, std::unique_ptr<File>& file) = 0;
  // Makes the directory's entries durable: a file created, renamed or
  // removed in it before the call survives a power cut once this answers 0.
  // "" is the current directory. (Where the system keeps entries durable
  // with the file's own commit, as Windows does, this only checks that the
  // directory exists.)
  virtual int syncDirectory(const std::string& dir) = 0;
  // Creates a new, empty file under a unique name in the system's temporary
  // directory, open for reading and writing and Exclusive; its path goes to
  // `path`. The caller removes it when done.
  virtual int createTemp(std::string& path, std::unique_ptr<File>& file) = 0;
  // Deletes a file. 2 when it is missing, 5 for a directory, 32 while any
  // open of it (in this program or another) holds a share mode. (Windows
  // first tries again for about 1.4 s while the refusal may be a moment's:
  // os/win32/held_retry.h.)
  virtual int remove(const std::string& path) = 0;
  // Renames a file; a file of the new name is replaced. (On Windows an open
  // of either file refuses it, with the same retry as remove().)
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Size and kind of an entry; 2 (or 3) when there is none.
  virtual int status(const std::string& path, FileInfo& info) = 0;
  // The kind of the entry itself, a link not followed; Missing (with 0)
  // when there is none. For a file that must be what it seems before
  // anything is trusted to it or deleted (the rollback journal). A system
  // without links in the way (the memory file system, Windows, where the
  // program's files are never links) answers from status().
  virtual int entryKind(const std::string& path, EntryKind& kind) {
    FileInfo info;
    const int code = status(path, info);
    if (code == OS_NOT_FOUND || code == OS_PATH_NOT_FOUND) {
      kind = EntryKind::Missing;
      return OS_OK;
    }
    if (code != OS_OK) return code;
    kind = info.isDirectory ? EntryKind::Directory : EntryKind::File;
    return OS_OK;
  }
  // The entries of a directory, "." and ".." left out, in no set order.
  virtual int list(const std::string& dir, std::vector<DirEntry>& entries) = 0;
  // Only the names, for lookups that need no more (cheaper on POSIX).
  virtual int listNames(const std::string& dir, std::vector<std::string>& names) = 0;
  // Creates one directory (not its parents). 80 (or 5) when the name is
  // taken, 3 when the parent is missing.
  virtual int makeDirectory(const std::string& path) = 0;
};

// The build's own file system (POSIX or Windows). It lives as long as the
// program.
FileSystem& defaultFileSystem();

}  // namespace os
