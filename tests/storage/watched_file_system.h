// A file system for tests that passes every call to the real one and watches
// the files whose path ends with a given suffix: it counts their writes and
// commits and can make their writes or commits fail from a chosen call on,
// as a full disk would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"

class WatchedFileSystem : public os::FileSystem {
 public:
  explicit WatchedFileSystem(std::string suffix) : suffix_(std::move(suffix)) {}

  int writes = 0;   // writes to watched files (write and writeAt calls)
  int commits = 0;  // commits of watched files
  // Writes (commits) of watched files fail with 39 once this many went
  // through; -1 never.
  int failWritesAfter = -1;
  int failCommitsAfter = -1;
  // Deletes of watched files are refused as another program holding them
  // would have them refused (32).
  bool refuseRemoves = false;

  int open(const std::string& path, os::Access access, os::Share share, std::unique_ptr<os::File>& file) override {
    return wrap(path, base().open(path, access, share, file), file);
  }
  int create(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override {
    return wrap(path, base().create(path, share, file), file);
  }
  int createNew(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override {
    return wrap(path, base().createNew(path, share, file), file);
  }
  int syncDirectory(const std::string& dir) override { return base().syncDirectory(dir); }
  int createTemp(std::string& path, std::unique_ptr<os::File>& file) override { return base().createTemp(path, file); }
  int remove(const std::string& path) override {
    return refuseRemoves && watched(path) ? os::OS_SHARING_VIOLATION : base().remove(path);
  }
  int rename(const std::string& from, const std::string& to) override { return base().rename(from, to); }
  int status(const std::string& path, os::FileInfo& info) override { return base().status(path, info); }
  int entryKind(const std::string& path, os::EntryKind& kind) override { return base().entryKind(path, kind); }
  int list(const std::string& dir, std::vector<os::DirEntry>& entries) override { return base().list(dir, entries); }
  int listNames(const std::string& dir, std::vector<std::string>& names) override {
    return base().listNames(dir, names);
  }
  int makeDirectory(const std::string& path) override { return base().makeDirectory(path); }

 private:
  class WatchedFile : public os::File {
   public:
    WatchedFile(WatchedFileSystem& fs, std::unique_ptr<os::File> f) : fs_(fs), f_(std::move(f)) {}
    os::IoResult read(void* buf, int64_t n) override { return f_->read(buf, n); }
    os::IoResult readAt(int64_t pos, void* buf, int64_t n) override { return f_->readAt(pos, buf, n); }
    os::IoResult write(const void* buf, int64_t n) override {
      if (fs_.writeFails()) return {0, os::OS_NO_SPACE};
      return f_->write(buf, n);
    }
    os::IoResult writeAt(int64_t pos, const void* buf, int64_t n) override {
      if (fs_.writeFails()) return {0, os::OS_NO_SPACE};
      return f_->writeAt(pos, buf, n);
    }
    int seek(int64_t offset, os::Whence from, int64_t& pos) override { return f_->seek(offset, from, pos); }
    int size(int64_t& size) override { return f_->size(size); }
    int truncate(int64_t length) override { return f_->truncate(length); }
    int commit() override {
      if (fs_.failCommitsAfter >= 0 && fs_.commits >= fs_.failCommitsAfter) return os::OS_NO_SPACE;
      ++fs_.commits;
      return f_->commit();
    }
    int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) override {
      return f_->lock(offset, length, exclusive, wait);
    }
    int unlock(uint64_t offset, uint64_t length) override { return f_->unlock(offset, length); }
    int close() override { return f_->close(); }

   private:
    WatchedFileSystem& fs_;
    std::unique_ptr<os::File> f_;
  };

  static os::FileSystem& base() { return os::defaultFileSystem(); }
  bool watched(const std::string& path) const {
    return path.size() >= suffix_.size() && path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
  }
  bool writeFails() {
    if (failWritesAfter >= 0 && writes >= failWritesAfter) return true;
    ++writes;
    return false;
  }
  int wrap(const std::string& path, int code, std::unique_ptr<os::File>& file) {
    if (code == os::OS_OK && watched(path)) file = std::make_unique<WatchedFile>(*this, std::move(file));
    return code;
  }

  std::string suffix_;
};
