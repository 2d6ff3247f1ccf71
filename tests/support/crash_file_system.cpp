/*
 * Records what a program does to an in-memory file system and works out which files a power cut
 * could leave behind. Each successful change becomes an event, and each sync adds a cut before and
 * after itself. A DiskModel built from the same initial files replays the events up to a cut,
 * keeping for file contents and directory entries apart what is durable and what is still pending.
 * From that it builds possible disks: pending changes lost, kept, or mixed at random. Files are
 * tied together by inode number, never by path, so renames do not disturb their contents.
 */
#include "tests/support/crash_file_system.h"

#include <algorithm>

namespace crash {

namespace {

// splitmix64: small, and the same numbers on every system for a seed.
uint64_t nextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Names in the current directory stay bare, "a" rather than "./a", and the root does not double
// its slash.
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// A file of the crash file system: passes every call to the memory file's,
// and records what changes the disk.
class CrashFile final : public os::File {
 public:
  CrashFile(CrashFileSystem& fs, std::string path, int inode, std::unique_ptr<os::File> f)
      : fs_(fs), path_(std::move(path)), inode_(inode), f_(std::move(f)) {}

  os::IoResult read(void* buf, int64_t n) override { return f_->read(buf, n); }
  os::IoResult readAt(int64_t pos, void* buf, int64_t n) override { return f_->readAt(pos, buf, n); }
  os::IoResult write(const void* buf, int64_t n) override {
    int64_t pos = 0;
    // The event needs an absolute position, and the write moves the file pointer, so it is asked
    // for first. Only r.bytes are recorded: a short write changes the disk just that far.
    if (int code = f_->seek(0, os::Whence::Current, pos)) return {0, code};
    os::IoResult r = f_->write(buf, n);
    recordWrite(pos, buf, r.bytes);
    return r;
  }
  os::IoResult writeAt(int64_t pos, const void* buf, int64_t n) override {
    os::IoResult r = f_->writeAt(pos, buf, n);
    recordWrite(pos, buf, r.bytes);
    return r;
  }
  int seek(int64_t offset, os::Whence from, int64_t& pos) override { return f_->seek(offset, from, pos); }
  int size(int64_t& size) override { return f_->size(size); }
  int truncate(int64_t length) override {
    int code = f_->truncate(length);
    if (code == os::OS_OK) {
      Event e;
      e.kind = Event::Truncate;
      e.inode = inode_;
      e.pos = length;
      fs_.record(std::move(e));
    }
    return code;
  }
  int commit() override {
    int code = f_->commit();
    // Only a successful commit becomes a Sync event; recording a failed one would make the model
    // treat pending bytes as durable.
    if (code == os::OS_OK) {
      Event e;
      e.kind = Event::Sync;
      e.inode = inode_;
      fs_.syncPoint("commit " + path_, std::move(e));
    }
    return code;
  }
  int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) override {
    return f_->lock(offset, length, exclusive, wait);
  }
  int unlock(uint64_t offset, uint64_t length) override { return f_->unlock(offset, length); }
  int close() override { return f_->close(); }

 private:
  void recordWrite(int64_t pos, const void* buf, int64_t bytes) {
    if (bytes <= 0) return;
    Event e;
    e.kind = Event::Write;
    e.inode = inode_;
    e.pos = pos;
    // The bytes are copied because the caller may reuse its buffer long before the events are
    // replayed.
    e.bytes.assign(static_cast<const char*>(buf), size_t(bytes));
    fs_.record(std::move(e));
  }

  CrashFileSystem& fs_;
  std::string path_;
  // Fixed when the file is opened, so writes through this handle still reach the same inode after
  // the path is renamed or removed.
  int inode_;
  std::unique_ptr<os::File> f_;
};

}  // namespace

Files snapshot(os::MemoryFileSystem& fs) {
  Files out;
  // Files outside these two directories do not appear in the result, and a directory that cannot
  // be listed is passed over.
  for (const char* dir : {".", "/tmp"}) {
    std::vector<os::DirEntry> entries;
    if (fs.list(dir, entries) != os::OS_OK) continue;
    for (const os::DirEntry& e : entries) {
      if (e.isDirectory) continue;
      const std::string key = joinPath(dir, e.name);
      out[key] = fs.get(key);
    }
  }
  return out;
}

// --- the recording file system -------------------------------------------------

CrashFileSystem::CrashFileSystem(const Files& durable) : initial_(durable) {
  // Events name a file by number alone, so the numbers handed out here must equal those DiskModel
  // gives the same files in the same iteration order.
  for (const auto& [path, bytes] : durable) {
    const std::string key = os::normalisePath(path);
    mem_.put(key, bytes);
    inodes_[key] = newInode();
  }
}

CrashFileSystem::~CrashFileSystem() = default;

void CrashFileSystem::syncPoint(const std::string& what, Event e) {
  // A cut holds the count of events that happened before it. With 5 events recorded, a sync adds
  // cuts at 5 and 6, and itself becomes the sixth event.
  cuts_.push_back({events_.size(), "before " + what});
  events_.push_back(std::move(e));
  cuts_.push_back({events_.size(), "after " + what});
}

std::vector<Cut> CrashFileSystem::cuts() const {
  std::vector<Cut> all = cuts_;
  all.push_back({events_.size(), "end"});
  return all;
}

Files CrashFileSystem::current() const { return snapshot(const_cast<os::MemoryFileSystem&>(mem_)); }

int CrashFileSystem::adopt(const std::string& key, int inode, int code, std::unique_ptr<os::File>& file) {
  if (code == os::OS_OK) file = std::make_unique<CrashFile>(*this, key, inode, std::move(file));
  return code;
}

int CrashFileSystem::open(const std::string& path, os::Access access, os::Share share,
                          std::unique_ptr<os::File>& file) {
  const std::string key = os::normalisePath(path);
  int code = mem_.open(key, access, share, file);
  // The number is looked up only on success, since at() would throw for a path that has none. The
  // -1 is never used: adopt wraps nothing when the code is an error.
  return adopt(key, code == os::OS_OK ? inodes_.at(key) : -1, code, file);
}

int CrashFileSystem::create(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) {
  const std::string key = os::normalisePath(path);
  // Must be asked before create, after which the path exists in either case.
  const bool existed = mem_.exists(key);
  int code = mem_.create(key, share, file);
  if (code != os::OS_OK) return code;
  Event e;
  if (existed) {
    // The same inode, emptied.
    e.kind = Event::Truncate;
    e.inode = inodes_.at(key);
    e.pos = 0;
  } else {
    e = linkEvent(key);
  }
  record(e);
  return adopt(key, e.inode, code, file);
}

Event CrashFileSystem::linkEvent(const std::string& key) {
  Event e;
  e.kind = Event::Link;
  // Every call hands out a new number, even for a name used before, so a file removed and made
  // again does not inherit the old one's contents. Call it once per creation, after the creation
  // succeeded.
  e.inode = inodes_[key] = newInode();
  e.dir = os::parentOf(key);
  e.name = os::baseName(key);
  return e;
}

int CrashFileSystem::createNew(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) {
  const std::string key = os::normalisePath(path);
  int code = mem_.createNew(key, share, file);
  if (code != os::OS_OK) return code;
  const Event e = linkEvent(key);
  record(e);
  return adopt(key, e.inode, code, file);
}

int CrashFileSystem::createTemp(std::string& path, std::unique_ptr<os::File>& file) {
  int code = mem_.createTemp(path, file);
  if (code != os::OS_OK) return code;
  // The path is passed by reference, so the key is taken from what the call left in it.
  const std::string key = os::normalisePath(path);
  const Event e = linkEvent(key);
  record(e);
  return adopt(key, e.inode, code, file);
}

int CrashFileSystem::syncDirectory(const std::string& dir) {
  // DiskModel matches directories by this string, so it has to agree with what parentOf gives for
  // the files inside.
  const std::string key = os::normalisePath(dir.empty() ? "." : dir);
  int code = mem_.syncDirectory(key);
  if (code == os::OS_OK) {
    Event e;
    e.kind = Event::SyncDir;
    e.dir = key;
    syncPoint("syncDirectory " + key, std::move(e));
  }
  return code;
}

int CrashFileSystem::remove(const std::string& path) {
  const std::string key = os::normalisePath(path);
  int code = mem_.remove(key);
  if (code != os::OS_OK) return code;
  Event e;
  e.kind = Event::Remove;
  e.dir = os::parentOf(key);
  e.name = os::baseName(key);
  record(e);
  inodes_.erase(key);
  return code;
}

int CrashFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string a = os::normalisePath(from), b = os::normalisePath(to);
  int code = mem_.rename(a, b);
  if (code != os::OS_OK || a == b) return code;
  const int inode = inodes_.at(a);
  inodes_.erase(a);
  // If the target already existed, its number is replaced here, just as the replayed rename
  // replaces its entry.
  inodes_[b] = inode;
  if (os::parentOf(a) == os::parentOf(b)) {
    Event e;
    e.kind = Event::Rename;
    e.dir = os::parentOf(a);
    e.name = os::baseName(a);
    e.name2 = os::baseName(b);
    record(e);
  } else {
    // Two directories, each with its own durability: either entry may
    // survive without the other.
    Event gone;
    gone.kind = Event::Remove;
    gone.dir = os::parentOf(a);
    gone.name = os::baseName(a);
    record(gone);
    Event made;
    made.kind = Event::Link;
    made.inode = inode;
    made.dir = os::parentOf(b);
    made.name = os::baseName(b);
    record(made);
  }
  return code;
}

// --- the disk at one moment ------------------------------------------------------

DiskModel::DiskModel(const Files& initial) {
  int n = 0;
  for (const auto& [path, bytes] : initial) {
    const std::string key = os::normalisePath(path);
    Inode& i = inodes_[n];
    i.durable = i.now = bytes;
    dirs_[os::parentOf(key)].durable[os::baseName(key)] = n;
    ++n;
  }
}

// A number not seen before gets an empty inode, which is how files created after the start enter
// the model.
DiskModel::Inode& DiskModel::inode(int n) { return inodes_[n]; }

// Goes on from where the last call stopped and never backwards, so cuts must be visited in rising
// order. The pending lists point into `events`: the same vector must be passed each time and must
// not be moved or grown while the model is in use.
void DiskModel::replayTo(const std::vector<Event>& events, size_t end) {
  for (size_t k = next_; k < end && k < events.size(); ++k) {
    const Event& e = events[k];
    switch (e.kind) {
      case Event::Write: {
        Inode& i = inode(e.inode);
        const size_t at = size_t(e.pos);
        // A write beyond the end fills the gap with zeros: 4 bytes written at 20 into a 10-byte
        // file make it 24 long, with 10..19 zero.
        if (i.now.size() < at + e.bytes.size()) i.now.resize(at + e.bytes.size(), '\0');
        std::copy(e.bytes.begin(), e.bytes.end(), i.now.begin() + std::ptrdiff_t(at));
        i.pending.push_back(&e);
        break;
      }
      case Event::Truncate: {
        Inode& i = inode(e.inode);
        i.now.resize(size_t(e.pos), '\0');
        i.pending.push_back(&e);
        break;
      }
      case Event::Sync: {
        Inode& i = inode(e.inode);
        // Makes the contents durable but not the name: until its directory is synced, a new file
        // can still be missing after the cut.
        i.durable = i.now;
        i.pending.clear();
        break;
      }
      case Event::Link:
        // Called for its effect: the inode must exist even if nothing is ever written to it,
        // because afterPowerCut looks it up with at().
        inode(e.inode);
        dirs_[e.dir].pending.push_back(&e);
        break;
      case Event::Rename:
      case Event::Remove:
        dirs_[e.dir].pending.push_back(&e);
        break;
      case Event::SyncDir: {
        Dir& d = dirs_[e.dir];
        d.durable = entriesOf(e.dir, d, -1);
        d.pending.clear();
        break;
      }
    }
  }
  next_ = std::max(next_, end);
}

// Applies the first `keep` pending changes, in order, to the durable entries; a negative `keep`
// applies them all. Entry changes thus survive only as a prefix: a later one is never kept without
// those before it in the same directory.
std::map<std::string, int> DiskModel::entriesOf(const std::string& /*dir*/, const Dir& d, int keep) const {
  std::map<std::string, int> entries = d.durable;
  const size_t n = keep < 0 ? d.pending.size() : std::min(size_t(keep), d.pending.size());
  for (size_t k = 0; k < n; ++k) {
    const Event& e = *d.pending[k];
    if (e.kind == Event::Link) {
      entries[e.name] = e.inode;
    } else if (e.kind == Event::Remove) {
      entries.erase(e.name);
    } else if (e.kind == Event::Rename) {
      auto it = entries.find(e.name);
      if (it == entries.end()) continue;  // its creation was not kept either
      const int moved = it->second;
      entries.erase(it);
      entries[e.name2] = moved;
    }
  }
  return entries;
}

bool DiskModel::anythingPending() const {
  for (const auto& [n, i] : inodes_)
    if (!i.pending.empty()) return true;
  for (const auto& [name, d] : dirs_)
    if (!d.pending.empty()) return true;
  return false;
}

// The inode's bytes with each page that changed since its sync holding one
// version of it, chosen at random: the synced one, the latest, or the page
// as any write in between left it. The size follows the pages: a file grows
// only as far as the kept pages that carry the growth (the size reaches the
// disk with the data that needs it), and a truncation counts once any page
// keeps a version after it; bytes it cut read as zeros.
std::string DiskModel::torn(const Inode& n, uint64_t& rng) const {
  const std::vector<const Event*>& ops = n.pending;
  // sizes[k] is the file's size after the first k pending changes, so sizes[0] is the synced size
  // and version 0 of a page is the synced page.
  std::vector<int64_t> sizes{int64_t(n.durable.size())};
  std::map<int64_t, std::vector<size_t>> touched;  // page -> versions (1-based) that changed it
  for (size_t k = 0; k < ops.size(); ++k) {
    const Event& e = *ops[k];
    const int64_t before = sizes.back();
    int64_t from, to, after;
    if (e.kind == Event::Write) {
      from = e.pos;
      to = e.pos + int64_t(e.bytes.size());
      after = std::max(before, to);
    } else {
      // A truncation changes the bytes between the old and the new size, whether it cuts them or
      // adds zeros. One that leaves the size alone gives from == to and touches no page.
      from = std::min(before, e.pos);
      to = std::max(before, e.pos);
      after = e.pos;
    }
    // The last byte is to - 1. If pages had 4096 bytes, 10 bytes written at 4090 would end at 4099
    // and touch pages 0 and 1.
    for (int64_t p = from / kPage; from < to && p <= (to - 1) / kPage; ++p) touched[p].push_back(k + 1);
    sizes.push_back(after);
  }
  std::map<int64_t, size_t> chosen;
  size_t latest = 0;
  for (const auto& [page, versions] : touched) {
    size_t v = 0;
    switch (nextRandom(rng) % 3) {
      case 0: v = 0; break;
      case 1: v = versions.back(); break;
      default: {
        // For a page changed by versions 2 and 5, picks 0, 1 and 2 give versions 0, 2 and 5.
        // Together with the two cases above, the oldest and the newest state come up most often.
        const size_t pick = size_t(nextRandom(rng) % (versions.size() + 1));
        v = pick == 0 ? 0 : versions[pick - 1];
      }
    }
    chosen[page] = v;
    latest = std::max(latest, v);
  }
  // The last truncation that counts, and the size it left.
  size_t cut = 0;
  for (size_t k = latest; k > 0 && cut == 0; --k)
    if (ops[k - 1]->kind == Event::Truncate) cut = k;
  // Start from the size at that truncation, or the synced size when cut is 0, then let newer pages
  // extend it to their own end at most. Supposing 4096-byte pages, a 100-byte file grown to 10000
  // by one write, of which only page 1 is kept, ends at 8192, and bytes 100..4095 read as zeros.
  int64_t size = sizes[cut];
  for (const auto& [page, v] : chosen)
    if (v > cut) size = std::max(size, std::min(sizes[v], (page + 1) * kPage));
  std::string out = n.durable;
  out.resize(size_t(size), '\0');
  for (const auto& [page, v] : chosen) {
    const int64_t start = page * kPage, end = start + kPage;
    if (start >= size) continue;
    // The page as version v has it: the synced bytes, then each change up
    // to v within the page; then what a later truncation that counts cut.
    std::string bytes(size_t(kPage), '\0');
    for (int64_t x = start; x < end && x < int64_t(n.durable.size()); ++x)
      bytes[size_t(x - start)] = n.durable[size_t(x)];
    // Writes stop at the page's own version, but truncations go on up to `cut`. Otherwise a file
    // cut to 1000 bytes and then grown again by a later page could show its old bytes beyond 1000.
    for (size_t k = 0; k < std::max(v, cut); ++k) {
      const Event& e = *ops[k];
      if (e.kind == Event::Write && k < v) {
        const int64_t lo = std::max(start, e.pos), hi = std::min(end, e.pos + int64_t(e.bytes.size()));
        for (int64_t x = lo; x < hi; ++x) bytes[size_t(x - start)] = e.bytes[size_t(x - e.pos)];
      } else if (e.kind == Event::Truncate) {
        for (int64_t x = std::max(start, e.pos); x < end; ++x) bytes[size_t(x - start)] = '\0';
      }
    }
    const int64_t stop = std::min(end, size);
    std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(stop - start), out.begin() + std::ptrdiff_t(start));
  }
  return out;
}

Files DiskModel::afterPowerCut(const Choice& c) const {
  // All draws come from this one state in a fixed order, so the same seed on the same model gives
  // the same files.
  uint64_t rng = c.seed;
  Files out;
  // A file moved between directories can turn up under both names, when the new entry is kept and
  // the removal lost; both must then show the same bytes.
  std::map<int, std::string> data;  // by inode, chosen once
  for (const auto& [dir, d] : dirs_) {
    int keep = -1;
    if (c.randomEntries) keep = int(nextRandom(rng) % (d.pending.size() + 1));
    else if (c.dir.empty() || c.dir == dir) keep = c.entries;
    for (const auto& [name, number] : entriesOf(dir, d, keep)) {
      auto made = data.find(number);
      if (made == data.end()) {
        const Inode& i = inodes_.at(number);
        std::string bytes;
        Choice::Data how = c.data;
        if (how == Choice::Data::Random) {
          switch (nextRandom(rng) % 3) {
            case 0: how = Choice::Data::None; break;
            case 1: how = Choice::Data::All; break;
            default: break;
          }
        }
        // With nothing pending, `now` and `durable` are equal, so the choice makes no difference.
        if (i.pending.empty() || how == Choice::Data::All) bytes = i.now;
        else if (how == Choice::Data::None) bytes = i.durable;
        else bytes = torn(i, rng);
        made = data.emplace(number, std::move(bytes)).first;
      }
      out[joinPath(dir, name)] = made->second;
    }
  }
  return out;
}

std::vector<DiskModel::State> DiskModel::statesAtCut(int samples, uint64_t seed) const {
  using Data = Choice::Data;
  std::vector<State> states;
  if (!anythingPending()) {
    states.push_back({"nothing unsynced", afterPowerCut({})});
    return states;
  }
  // The second field is the number of entry changes to keep: 0 for none, -1 for all. The four
  // states pair lost or kept data with lost or kept entries; data lost with entries kept is how a
  // new file renamed into place without a commit comes out empty.
  states.push_back({"every unsynced change lost", afterPowerCut({Data::None, 0, "", false, 0})});
  states.push_back({"every unsynced change kept", afterPowerCut({Data::All, -1, "", false, 0})});
  states.push_back({"unsynced data lost, entries kept", afterPowerCut({Data::None, -1, "", false, 0})});
  states.push_back({"unsynced data kept, entries lost", afterPowerCut({Data::All, 0, "", false, 0})});
  for (const auto& [dir, d] : dirs_) {
    // Three pending changes give the states "1 of 3" and "2 of 3"; a single one gives none. Other
    // directories keep all of theirs.
    for (size_t k = 1; k < d.pending.size(); ++k)
      states.push_back({"entries of " + dir + " kept up to " + std::to_string(k) + " of " +
                            std::to_string(d.pending.size()),
                        afterPowerCut({Data::All, int(k), dir, false, 0})});
  }
  for (int s = 0; s < samples; ++s) {
    // s + 1 keeps the first sample from using the bare seed. The derived seed goes into the
    // state's name, so a failing state can be built again from it at the same cut.
    uint64_t mix = seed ^ (uint64_t(s + 1) * 0xD1B54A32D192ED03ull);
    const uint64_t sampleSeed = nextRandom(mix);
    states.push_back({"random, seed " + std::to_string(sampleSeed),
                      afterPowerCut({Data::Random, -1, "", true, sampleSeed})});
  }
  return states;
}

}  // namespace crash
