/*
 * Puts a possible fault in front of the real file system: each operation defined here first asks
 * due(), which counts the call and says whether it fails. A failing call answers a code from
 * `fault`, otherwise the real call runs. Files opened on watched paths come back wrapped, so their
 * reads, writes and closes go through the same counter as the file system's own calls. The
 * wrappers refer back to the file system, which must therefore outlive them.
 */
#include "tests/support/faulty_file_system.h"

namespace {

class FaultyFile final : public os::File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<os::File> f)
      : fs_(fs), path_(std::move(path)), f_(std::move(f)) {}

  os::IoResult read(void* buf, int64_t n) override {
    if (!fs_.due("read", path_)) return f_->read(buf, n);
    // The first half is really read, so the buffer holds true data beside the error: a request for
    // 512 bytes passes 256 down, a request for 1 passes 0.
    os::IoResult r = f_->read(buf, n / 2);
    r.error = fs_.fault.ioCode;
    return r;
  }
  os::IoResult readAt(int64_t pos, void* buf, int64_t n) override {
    if (!fs_.due("readAt", path_)) return f_->readAt(pos, buf, n);
    os::IoResult r = f_->readAt(pos, buf, n / 2);
    r.error = fs_.fault.ioCode;
    return r;
  }
  os::IoResult write(const void* buf, int64_t n) override {
    if (fs_.due("write", path_)) return {0, fs_.fault.ioCode};
    return f_->write(buf, n);
  }
  os::IoResult writeAt(int64_t pos, const void* buf, int64_t n) override {
    if (fs_.due("writeAt", path_)) return {0, fs_.fault.ioCode};
    return f_->writeAt(pos, buf, n);
  }
  int seek(int64_t offset, os::Whence from, int64_t& pos) override {
    return fs_.due("seek", path_) ? fs_.fault.ioCode : f_->seek(offset, from, pos);
  }
  int size(int64_t& size) override { return fs_.due("size", path_) ? fs_.fault.ioCode : f_->size(size); }
  int truncate(int64_t length) override {
    return fs_.due("truncate", path_) ? fs_.fault.ioCode : f_->truncate(length);
  }
  int commit() override { return fs_.due("commit", path_) ? fs_.fault.ioCode : f_->commit(); }
  int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) override {
    return fs_.due("lock", path_) ? fs_.fault.ioCode : f_->lock(offset, length, exclusive, wait);
  }
  int unlock(uint64_t offset, uint64_t length) override {
    return fs_.due("unlock", path_) ? fs_.fault.ioCode : f_->unlock(offset, length);
  }
  // A failed close still closes: the descriptor is gone either way, as on
  // the systems we run on.
  int close() override {
    bool fail = fs_.due("close", path_);
    int code = f_->close();
    return fail ? fs_.fault.ioCode : code;
  }

 private:
  FaultyFileSystem& fs_;
  // The name given at opening; a later rename does not change what the watch and the log see for
  // this file.
  std::string path_;
  std::unique_ptr<os::File> f_;
};

}  // namespace

bool FaultyFileSystem::due(const char* what, const std::string& path) {
  // Filtered calls leave before the count, so failAt numbers only the calls that pass both
  // filters.
  if (!watched(path) || (!only.empty() && only != what)) return false;
  ++calls;
  if (logCalls) log.push_back(std::string(what) + " " + path);
  // With failAt 3, call 3 fails, and with sticky 4, 5 and so on as well. The test for failAt > 0
  // keeps sticky from failing everything when no fault is set.
  bool fail = failAt > 0 && (calls == failAt || (sticky && calls > failAt));
  // The call has already used its number: if call 3 is a read and sticky is off, nothing fails in
  // the whole run; with sticky on, the next writing call fails.
  if (fail && onlyWrites) {
    const std::string w = what;
    fail = w == "write" || w == "writeAt" || w == "truncate" || w == "commit" || w == "close";
  }
  if (fail) {
    ++failures;
    failed.push_back(std::string(what) + " " + path);
  }
  return fail;
}

int FaultyFileSystem::wrap(const std::string& path, int code, std::unique_ptr<os::File>& file) {
  // An unwatched file is handed out bare, so its calls never reach due(). After a failed open
  // `file` stays as the real call left it.
  if (code == os::OS_OK && watched(path)) file = std::make_unique<FaultyFile>(*this, path, std::move(file));
  return code;
}

int FaultyFileSystem::open(const std::string& path, os::Access access, os::Share share,
                           std::unique_ptr<os::File>& file) {
  // A refused open returns before the real call, leaving `file` untouched.
  if (due("open", path)) return fault.openCode;
  return wrap(path, real_.open(path, access, share, file), file);
}

int FaultyFileSystem::create(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) {
  if (due("create", path)) return fault.openCode;
  return wrap(path, real_.create(path, share, file), file);
}

int FaultyFileSystem::createNew(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) {
  if (due("createNew", path)) return fault.openCode;
  return wrap(path, real_.createNew(path, share, file), file);
}

int FaultyFileSystem::syncDirectory(const std::string& dir) {
  return due("syncDirectory", dir) ? fault.ioCode : real_.syncDirectory(dir);
}

int FaultyFileSystem::createTemp(std::string& path, std::unique_ptr<os::File>& file) {
  if (due("createTemp", "")) return fault.openCode;
  // The real call chooses the path, so only after it can wrap() ask the watch about the final
  // name.
  int code = real_.createTemp(path, file);
  return wrap(path, code, file);
}

int FaultyFileSystem::remove(const std::string& path) {
  return due("remove", path) ? fault.ioCode : real_.remove(path);
}

int FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  // Watched when either name is: the watch sees "from -> to".
  return due("rename", from + " -> " + to) ? fault.ioCode : real_.rename(from, to);
}

int FaultyFileSystem::makeDirectory(const std::string& path) {
  return due("makeDirectory", path) ? fault.openCode : real_.makeDirectory(path);
}
