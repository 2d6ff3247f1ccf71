// A file system held in memory, with the contract of os::FileSystem
// (os/file_system.h). The fuzz targets run each input on a fresh one, so a
// file made from the input costs no disk I/O and nothing is left behind; it
// is portable and calls nothing of the operating system.
//
// Paths: "/" separates directories; "." and empty parts are dropped and ".."
// goes up, so "./a.dbf" and "a.dbf" are one file. The current directory "."
// and "/tmp" (where createTemp puts its files) exist from the start.
//
// Sharing: Exclusive and DenyWrite are both exclusive, as on POSIX; Shared
// opens coexist. Byte-range locks of two opens conflict when the ranges
// overlap and either is exclusive; one open's own locks never conflict. With
// one thread nothing could ever release a conflicting lock, so a lock that
// would wait answers 33 at once, as one that does not wait.
//
// Size: a file never grows past the capacity given at construction (default
// 64 MiB); a write, truncate or extension beyond it answers 39 (disk full),
// as a small disk would. So a damaged header that asks for a write 4 GiB into
// a file costs no memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "os/file_system.h"

namespace os {

class MemoryFileSystem final : public FileSystem {
 public:
  static constexpr int64_t kDefaultCapacity = int64_t(64) << 20;

  explicit MemoryFileSystem(int64_t capacity = kDefaultCapacity);
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  int open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) override;
  int create(const std::string& path, Share share, std::unique_ptr<File>& file) override;
  int createNew(const std::string& path, Share share, std::unique_ptr<File>& file) override;
  int syncDirectory(const std::string& dir) override;
  int createTemp(std::string& path, std::unique_ptr<File>& file) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int status(const std::string& path, FileInfo& info) override;
  int list(const std::string& dir, std::vector<DirEntry>& entries) override;
  int listNames(const std::string& dir, std::vector<std::string>& names) override;
  int makeDirectory(const std::string& path) override;

  // Test and fuzz helpers: put a whole file in place (its directory must
  // exist; false otherwise) and read one back ("" when missing).
  bool put(const std::string& path, std::string bytes);
  std::string get(const std::string& path) const;
  bool exists(const std::string& path) const;

  // The stored bytes and the sharing state of one file; opens hold it too,
  // so a removed or renamed file stays readable through them.
  struct Node;

 private:
  int openNode(const std::string& key, Access access, Share share, std::unique_ptr<File>& file);
  // 0, or 3 when the directory part of `key` is not a directory.
  int parentExists(const std::string& key) const;

  int64_t capacity_;
  std::map<std::string, std::shared_ptr<Node>> files_;  // by normalised path
  std::set<std::string> dirs_;
  int tempCounter_ = 0;
};

// The normal form of a path as the memory file system keys it.
std::string normalisePath(const std::string& path);
// The directory of a normalised path ("." for a bare name).
std::string parentOf(const std::string& key);
// The last part of a normalised path.
std::string baseName(const std::string& key);

}  // namespace os
