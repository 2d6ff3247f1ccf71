// A file system for power-cut tests: a run goes on a memory file system (so
// sharing and byte-range locks keep the contract of os/file_system.h for one
// process), and every call that changes what a disk holds is recorded, with
// its bytes, in order: writes, truncations, creations, renames, removals, and
// the two syncs, File::commit (fdatasync: that file's data and size are
// durable) and syncDirectory (the directory's entries are durable). After
// the run, DiskModel (below) replays the record up to any moment and tells
// what a power cut there can leave on the disk. The models are LevelDB's
// fault-injection Env and SQLite's crash-test VFS.
//
// The cut points the run offers are the moments around each sync: just
// before it (after the last write that precedes it) and just after it, and
// the end of the run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "os/portable/memory_file_system.h"

namespace crash {

// Files by path ("AS.DBF", "/tmp/mapkod1"), as the memory file system
// normalises paths.
using Files = std::map<std::string, std::string>;

// One recorded change. Files are told apart by an inode number, as a disk
// tells them: a removed or renamed file keeps its data, and entries are
// names in a directory that point at inodes.
struct Event {
  enum Kind {
    Write,     // `bytes` at `pos` of inode `inode`
    Truncate,  // inode `inode` cut (or extended with zeros) to `pos` bytes
    Sync,      // inode `inode`: everything written so far is durable
    Link,      // entry `name` of `dir` made to point at the new inode `inode`
    Rename,    // entry `name` of `dir` moved to `name2` of the same `dir` (a
               // file of that name replaced), at once
    Remove,    // entry `name` of `dir` removed
    SyncDir,   // the entries of `dir` made so far are durable
  };
  Kind kind = Write;
  int inode = -1;
  std::string dir, name, name2;
  int64_t pos = 0;
  std::string bytes;
};

// A moment at which a power cut is tried: the number of events recorded
// before it, and what it is ("before commit AS.DBF").
struct Cut {
  size_t events = 0;
  std::string label;
};

class CrashFileSystem final : public os::FileSystem {
 public:
  // Starts on `durable`, every file of it on the disk and synced.
  explicit CrashFileSystem(const Files& durable = {});
  ~CrashFileSystem() override;
  CrashFileSystem(const CrashFileSystem&) = delete;
  CrashFileSystem& operator=(const CrashFileSystem&) = delete;

  int open(const std::string& path, os::Access access, os::Share share, std::unique_ptr<os::File>& file) override;
  int create(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override;
  int createNew(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override;
  int syncDirectory(const std::string& dir) override;
  int createTemp(std::string& path, std::unique_ptr<os::File>& file) override;
  int remove(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int status(const std::string& path, os::FileInfo& info) override { return mem_.status(path, info); }
  int list(const std::string& dir, std::vector<os::DirEntry>& entries) override { return mem_.list(dir, entries); }
  int listNames(const std::string& dir, std::vector<std::string>& names) override {
    return mem_.listNames(dir, names);
  }
  // Directories are taken as durable at once (the job makes none).
  int makeDirectory(const std::string& path) override { return mem_.makeDirectory(path); }

  const Files& initial() const { return initial_; }
  const std::vector<Event>& events() const { return events_; }
  // Before and after each sync so far, and the present moment as "end".
  std::vector<Cut> cuts() const;
  // What the running program sees now (what a kill, not a power cut, leaves).
  Files current() const;

  // For the files it hands out.
  void record(Event e) { events_.push_back(std::move(e)); }
  void syncPoint(const std::string& what, Event e);

 private:
  int adopt(const std::string& key, int inode, int code, std::unique_ptr<os::File>& file);
  int newInode() { return nextInode_++; }
  // A new file's entry under `key`, with an inode of its own.
  Event linkEvent(const std::string& key);

  os::MemoryFileSystem mem_;
  Files initial_;
  std::map<std::string, int> inodes_;  // the live entries: path -> inode
  std::vector<Event> events_;
  std::vector<Cut> cuts_;
  int nextInode_ = 0;
};

// The disk as a recorded run left it at one moment: for each inode what was
// synced and the changes since; for each directory the entries that were
// synced and the entry changes since. Replayed forward from the run's
// initial files.
class DiskModel {
 public:
  static constexpr int64_t kPage = 4096;

  explicit DiskModel(const Files& initial);
  // Applies the recorded events up to (not including) `end`; call with
  // rising ends.
  void replayTo(const std::vector<Event>& events, size_t end);

  // How a power cut treats what was not synced.
  struct Choice {
    // Data written since a file's last sync: all of it lost, all of it
    // kept, or per file one of the three at random, and for "pages" each
    // 4 KiB page that changed holding any one of the versions it went
    // through (the one synced, or the page as some later write left it).
    enum class Data { None, All, Random } data = Data::All;
    // Entry changes since a directory's last sync: -1 all kept, else the
    // number of them kept, in order (a crash never reorders a directory's
    // own journal); `dir` names the one directory this applies to ("" all
    // of them, the others then keeping all).
    int entries = -1;
    std::string dir;
    // Random entries: each directory keeps a random number of its changes.
    bool randomEntries = false;
    uint64_t seed = 0;
  };
  Files afterPowerCut(const Choice& c) const;

  // A state a power cut can leave, with the choice that made it.
  struct State {
    std::string label;
    Files files;
  };
  // The states tried at one cut: everything unsynced lost; all kept; data
  // lost but entries kept, and the other way round; each directory's entry
  // changes kept up to each count in turn (data kept); and `samples` random
  // states (per file lost, kept or torn page-wise, per directory a random
  // number of entry changes), seeded from `seed` and the sample number.
  std::vector<State> statesAtCut(int samples, uint64_t seed) const;

  // Whether anything is unsynced (data or entries).
  bool anythingPending() const;

 private:
  struct Inode {
    std::string durable;
    std::string now;
    std::vector<const Event*> pending;  // Write and Truncate since the last Sync
  };
  struct Dir {
    std::map<std::string, int> durable;
    std::vector<const Event*> pending;  // Link, Rename, Remove since the last SyncDir
  };

  Inode& inode(int n);
  std::string torn(const Inode& n, uint64_t& rng) const;
  std::map<std::string, int> entriesOf(const std::string& dir, const Dir& d, int keep) const;

  std::map<int, Inode> inodes_;
  std::map<std::string, Dir> dirs_;
  size_t next_ = 0;  // events replayed so far
};

// The files of a memory file system: the current directory's and /tmp's.
Files snapshot(os::MemoryFileSystem& fs);

}  // namespace crash
