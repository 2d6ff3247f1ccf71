// File names between the program's code page and a system that keeps names
// in UTF-8 (Linux). The procedures hold every name as code page 852 bytes,
// typed names with Polish letters included; such a system shows a name
// stored in those bytes as garbage. The POSIX backend wraps its file system
// in Utf8NameFileSystem, so names are stored in UTF-8 and read back in code
// page 852 (the rule is stated in os/file_system.h).
#pragma once

#include <string>
#include <string_view>

#include "os/file_system.h"

namespace os {

// A code page 852 name in UTF-8. ASCII bytes stay as they are, so an ASCII
// name (every data-file name) is returned unchanged.
std::string utf8FromCp852(std::string_view name);
// A stored name in code page 852 when it is UTF-8 of characters the code page
// has; any other name (not UTF-8, or with a character the code page lacks)
// byte for byte, so that opening it again finds the same file.
std::string cp852FromUtf8(std::string_view name);

// The file system `inner`, which takes names as the system stores them,
// reached with code page 852 names. A path that exists in UTF-8 is used so;
// one that exists only byte for byte as given (a file stored under its code
// page bytes by another program) is used as given; a new one is made in
// UTF-8. This is decided per directory level, and only for levels that are
// not plain ASCII, which cost nothing extra.
class Utf8NameFileSystem final : public FileSystem {
 public:
  explicit Utf8NameFileSystem(FileSystem& inner) : inner_(inner) {}

  int open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) override;
  int create(const std::string& path, Share share, std::unique_ptr<File>& file) override;
  int createNew(const std::string& path, Share share, std::unique_ptr<File>& file) override;
  int syncDirectory(const std::string& dir) override;
  int createTemp(std::string& path, std::unique_ptr<File>& file) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int status(const std::string& path, FileInfo& info) override;
  int entryKind(const std::string& path, EntryKind& kind) override;
  int list(const std::string& dir, std::vector<DirEntry>& entries) override;
  int listNames(const std::string& dir, std::vector<std::string>& names) override;
  int makeDirectory(const std::string& path) override;

 private:
  // The stored form of a program path (see the class comment).
  std::string stored(const std::string& path) const;

  FileSystem& inner_;
};

}  // namespace os
