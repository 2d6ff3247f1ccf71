// A file system for tests that passes every call to a real one, numbers the
// calls, and makes one call (or every call from one on) fail the way the
// disk would: a refused open, a short read, a write or commit that fails with
// a full disk, an I/O error or a file-size limit, a failed close.
//
// Every call of the FileSystem and of the files it hands out counts, in the
// order made; `calls` is the number made so far, so a run without faults
// tells how many calls a whole job makes, and a second run can fail at each
// of them in turn. A filter on the path limits both the counting and the
// faults to some files (".ntx" for index files, say).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"

class FaultyFileSystem : public os::FileSystem {
 public:
  // What the failing call does, by kind of call: opens and creates answer
  // `openCode`; reads answer half the bytes asked and `ioCode`; writes write
  // nothing and answer `ioCode`; commit, truncate, seek, size, lock, close
  // and the other FileSystem calls answer `ioCode`.
  struct Fault {
    int openCode = os::OS_ACCESS_DENIED;
    int ioCode = os::OS_NO_SPACE;
  };

  explicit FaultyFileSystem(os::FileSystem& real = os::defaultFileSystem()) : real_(real) {}

  // Calls counted so far (of watched paths).
  long calls = 0;
  // The call (counting from 1) that fails; 0 never.
  long failAt = 0;
  // True: every call from failAt on fails too (a disk that stays full);
  // false: that one call alone.
  bool sticky = false;
  // True: only calls that write (write, writeAt, truncate, commit, close)
  // fail, as on a full disk; the others are counted and go through.
  bool onlyWrites = false;
  // When not empty, only calls of this name ("commit", "rename", ...) count.
  std::string only;
  Fault fault;
  // Only paths for which this answers true count and fail; all by default.
  std::function<bool(const std::string& path)> watch;
  // How many calls failed, and a line per failed call ("write zdublowa.prn").
  long failures = 0;
  std::vector<std::string> failed;
  // When set, every counted call adds its line too, in order.
  bool logCalls = false;
  std::vector<std::string> log;

  // Counts one call on `path` (when watched) and answers whether it fails;
  // `what` names the call in `failed`.
  bool due(const char* what, const std::string& path);

  int open(const std::string& path, os::Access access, os::Share share, std::unique_ptr<os::File>& file) override;
  int create(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override;
  int createNew(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override;
  int syncDirectory(const std::string& dir) override;
  int createTemp(std::string& path, std::unique_ptr<os::File>& file) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int status(const std::string& path, os::FileInfo& info) override { return real_.status(path, info); }
  int entryKind(const std::string& path, os::EntryKind& kind) override { return real_.entryKind(path, kind); }
  int list(const std::string& dir, std::vector<os::DirEntry>& entries) override { return real_.list(dir, entries); }
  int listNames(const std::string& dir, std::vector<std::string>& names) override {
    return real_.listNames(dir, names);
  }
  int makeDirectory(const std::string& path) override;

 private:
  bool watched(const std::string& path) const { return !watch || watch(path); }
  int wrap(const std::string& path, int code, std::unique_ptr<os::File>& file);

  os::FileSystem& real_;
};
