/*
 * Keeps each file as a byte string in a node, found through a map from normalised path to shared
 * node, with the directories in a separate set of paths. Paths are normalised before they are
 * looked up, and the opening calls end in openNode, which checks sharing and hands out a
 * MemoryFile. That object shares ownership of its node and keeps its open counts and byte-range
 * locks there, so opens of one file see the same bytes and sharing state until close() withdraws
 * their part. Nothing here synchronises threads.
 */
#include "os/portable/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "os/portable/positioned_file.h"

namespace os {

// Owned jointly by the map and the MemoryFile objects open on it. Locks are kept here because a
// new lock must be compared with those of the other opens.
struct MemoryFileSystem::Node {
  struct Lock {
    // Address of the MemoryFile that took the lock, only compared and never dereferenced.
    const void* owner;
    uint64_t offset, length;
    bool exclusive;
  };
  std::string data;
  int opens = 0;       // opens holding any share mode
  int exclusives = 0;  // of them, Exclusive or DenyWrite
  std::vector<Lock> locks;
};

namespace {

using Node = MemoryFileSystem::Node;

uint64_t rangeEnd(uint64_t offset, uint64_t length) {
  // Saturates instead of wrapping: offset 2^64 - 10 with length 20 would wrap to 10 and seem to
  // end before it starts, so the end becomes 2^64 - 1.
  return length > std::numeric_limits<uint64_t>::max() - offset ? std::numeric_limits<uint64_t>::max()
                                                                : offset + length;
}

bool overlap(uint64_t o1, uint64_t l1, uint64_t o2, uint64_t l2) {
  // Ends are exclusive, so offset 0 length 10 and offset 10 length 5 only touch: 0 < 15 holds, 10
  // < 10 does not. An empty range overlaps nothing.
  return l1 && l2 && o1 < rangeEnd(o2, l2) && o2 < rangeEnd(o1, l1);
}

class MemoryFile final : public PositionedFile {
 public:
  // The caller must have asked shareAllowed first; the constructor only counts the open in, and
  // close() takes the same counts back.
  MemoryFile(std::shared_ptr<Node> node, Access access, bool exclusive, int64_t capacity)
      : node_(std::move(node)), access_(access), exclusive_(exclusive), capacity_(capacity) {
    ++node_->opens;
    if (exclusive_) ++node_->exclusives;
  }
  ~MemoryFile() override { close(); }

  IoResult readAt(int64_t pos, void* buf, int64_t n) override {
    IoResult r;
    if (!node_) return {0, OS_INVALID_HANDLE};
    if (access_ == Access::Write) return {0, OS_ACCESS_DENIED};
    if (pos < 0 || n < 0) return {0, OS_GENERAL};
    const int64_t size = int64_t(node_->data.size());
    // At or past the end the default result goes back and buf stays untouched; below this line
    // size - pos is positive.
    if (pos >= size) return r;
    r.bytes = std::min(n, size - pos);
    std::memcpy(buf, node_->data.data() + pos, size_t(r.bytes));
    return r;
  }

  IoResult writeAt(int64_t pos, const void* buf, int64_t n) override {
    if (!node_) return {0, OS_INVALID_HANDLE};
    if (access_ == Access::Read) return {0, OS_ACCESS_DENIED};
    if (pos < 0 || n < 0) return {0, OS_GENERAL};
    // Must come before the subtraction, which would otherwise give a negative count. With capacity
    // 100, writing 20 bytes at 90 stores 10 and answers OS_NO_SPACE with that count.
    if (pos > capacity_) return {0, OS_NO_SPACE};
    // As a full disk does: what fits is written, the rest is refused.
    const int64_t fits = std::min(n, capacity_ - pos);
    std::string& d = node_->data;
    // A write starting past the end fills the gap with zero bytes; one inside the data leaves the
    // size alone.
    if (int64_t(d.size()) < pos + fits) d.resize(size_t(pos + fits), '\0');
    if (fits > 0) std::memcpy(d.data() + pos, buf, size_t(fits));
    return {fits, fits < n ? OS_NO_SPACE : OS_OK};
  }

  int seek(int64_t offset, Whence from, int64_t& pos) override {
    if (!node_) return OS_INVALID_HANDLE;
    const int64_t base = from == Whence::Begin ? 0 : from == Whence::Current ? pos_ : int64_t(node_->data.size());
    // The base is never negative, so only a positive offset can overflow the sum. A position past
    // the end is accepted and does not grow the file by itself.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
      return OS_GENERAL;
    pos_ = base + offset;
    pos = pos_;
    return OS_OK;
  }

  int size(int64_t& size) override {
    if (!node_) return OS_INVALID_HANDLE;
    size = int64_t(node_->data.size());
    return OS_OK;
  }

  int truncate(int64_t length) override {
    if (!node_) return OS_INVALID_HANDLE;
    if (access_ == Access::Read) return OS_ACCESS_DENIED;
    if (length < 0) return OS_GENERAL;
    if (length > capacity_) return OS_NO_SPACE;
    // Lengthens as well as shortens, new bytes being zero. The position stays where it was, even
    // if that is now past the end.
    node_->data.resize(size_t(length), '\0');
    return OS_OK;
  }

  int commit() override { return node_ ? OS_OK : OS_INVALID_HANDLE; }

  int lock(uint64_t offset, uint64_t length, bool exclusive, bool /*wait*/) override {
    if (!node_) return OS_INVALID_HANDLE;
    // A conflict returns before anything is added. This open's own locks are skipped, so it may
    // hold one range twice and then needs two unlocks.
    for (const Node::Lock& l : node_->locks)
      if (l.owner != this && (l.exclusive || exclusive) && overlap(l.offset, l.length, offset, length))
        return OS_LOCK_VIOLATION;
    node_->locks.push_back({this, offset, length, exclusive});
    return OS_OK;
  }

  int unlock(uint64_t offset, uint64_t length) override {
    if (!node_) return OS_INVALID_HANDLE;
    auto& locks = node_->locks;
    // Offset and length must match a lock exactly as taken: after locking 0 with length 10,
    // unlocking 0 with length 5 answers OS_LOCK_VIOLATION.
    auto it = std::find_if(locks.begin(), locks.end(), [&](const Node::Lock& l) {
      return l.owner == this && l.offset == offset && l.length == length;
    });
    if (it == locks.end()) return OS_LOCK_VIOLATION;
    locks.erase(it);
    return OS_OK;
  }

  int close() override {
    if (!node_) return OS_INVALID_HANDLE;
    auto& locks = node_->locks;
    // Locks left behind would block the other opens for good, since unlock only matches its own
    // object's locks.
    locks.erase(std::remove_if(locks.begin(), locks.end(), [&](const Node::Lock& l) { return l.owner == this; }),
                locks.end());
    --node_->opens;
    if (exclusive_) --node_->exclusives;
    // An empty pointer marks the file as closed, so the destructor's call after an explicit
    // close() does not count down twice.
    node_.reset();
    return OS_OK;
  }

 private:
  std::shared_ptr<Node> node_;
  Access access_;
  bool exclusive_;
  int64_t capacity_;
};

// Whether a new open with `share` may join the opens the node has.
bool shareAllowed(const Node& n, Share share) {
  // An exclusive open gets in only when there are no others and then keeps all others out, so
  // exclusives is 0 or 1.
  if (n.opens == 0) return true;
  return share == Share::Shared && n.exclusives == 0;
}

}  // namespace

std::string parentOf(const std::string& key) {
  size_t slash = key.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/" and "a/b/c" gives "a/b". "/" and "." come out as their own parents, which
  // list() has to allow for.
  return slash == 0 ? "/" : key.substr(0, slash);
}

std::string baseName(const std::string& key) {
  size_t slash = key.rfind('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

std::string normalisePath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  // Runs up to and including size(), so an empty path or a trailing slash yields one last empty
  // part, which is dropped. "/a/../b//c/" becomes "/b/c".
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      // With nothing left to go up from, ".." is ignored: "../a" becomes "a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string key = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) key += '/';
    key += parts[k];
  }
  if (key.empty()) key = ".";
  return key;
}

MemoryFileSystem::MemoryFileSystem(int64_t capacity) : capacity_(capacity) {
  dirs_.insert(".");
  dirs_.insert("/");
  dirs_.insert("/tmp");
}

MemoryFileSystem::~MemoryFileSystem() = default;

int MemoryFileSystem::parentExists(const std::string& key) const {
  // Looking at the direct parent is enough: makeDirectory demands a parent too, and no call takes
  // a directory away.
  return dirs_.count(parentOf(key)) ? OS_OK : OS_PATH_NOT_FOUND;
}

int MemoryFileSystem::openNode(const std::string& key, Access access, Share share, std::unique_ptr<File>& file) {
  auto it = files_.find(key);
  if (it == files_.end()) return OS_NOT_FOUND;
  Node& n = *it->second;
  if (!shareAllowed(n, share)) return OS_SHARING_VIOLATION;
  file = std::make_unique<MemoryFile>(it->second, access, share != Share::Shared, capacity_);
  return OS_OK;
}

int MemoryFileSystem::open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) {
  const std::string key = normalisePath(path);
  if (dirs_.count(key)) return OS_ACCESS_DENIED;
  if (int rc = parentExists(key)) return rc;
  return openNode(key, access, share, file);
}

int MemoryFileSystem::create(const std::string& path, Share share, std::unique_ptr<File>& file) {
  const std::string key = normalisePath(path);
  if (dirs_.count(key)) return OS_ACCESS_DENIED;
  if (int rc = parentExists(key)) return rc;
  // Creates an empty slot for a new name. The sharing check comes before the clear, so a refused
  // create leaves the existing bytes intact.
  auto& slot = files_[key];
  if (!slot) slot = std::make_shared<Node>();
  if (!shareAllowed(*slot, share)) return OS_SHARING_VIOLATION;
  slot->data.clear();
  return openNode(key, Access::ReadWrite, share, file);
}

int MemoryFileSystem::createNew(const std::string& path, Share share, std::unique_ptr<File>& file) {
  const std::string key = normalisePath(path);
  if (dirs_.count(key) || files_.count(key)) return OS_FILE_EXISTS;
  if (int rc = parentExists(key)) return rc;
  files_[key] = std::make_shared<Node>();
  return openNode(key, Access::ReadWrite, share, file);
}

// Held in memory, every entry is as durable as it will get.
int MemoryFileSystem::syncDirectory(const std::string& dir) {
  const std::string key = normalisePath(dir.empty() ? "." : dir);
  return key.empty() || key == "." || dirs_.count(key) ? OS_OK : OS_PATH_NOT_FOUND;
}

int MemoryFileSystem::createTemp(std::string& path, std::unique_ptr<File>& file) {
  std::string key;
  do {
    // The counter is kept between calls, and names already taken, for instance through put(), are
    // skipped.
    key = "/tmp/mapkod" + std::to_string(++tempCounter_);
  } while (files_.count(key));
  path = key;
  return create(key, Share::Exclusive, file);
}

int MemoryFileSystem::remove(const std::string& path) {
  const std::string key = normalisePath(path);
  if (dirs_.count(key)) return OS_ACCESS_DENIED;
  auto it = files_.find(key);
  // parentExists answers an error code, so nonzero here means the directory itself is missing.
  if (it == files_.end()) return parentExists(key) ? OS_PATH_NOT_FOUND : OS_NOT_FOUND;
  if (it->second->opens > 0) return OS_SHARING_VIOLATION;
  files_.erase(it);
  return OS_OK;
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string a = normalisePath(from), b = normalisePath(to);
  auto it = files_.find(a);
  if (it == files_.end()) return OS_NOT_FOUND;
  if (dirs_.count(b)) return OS_ACCESS_DENIED;
  if (int rc = parentExists(b)) return rc;
  if (a == b) return OS_OK;
  // Take a reference before the erase, which invalidates the iterator. A file already at the
  // target is replaced, and opens on it keep its old node alive.
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[b] = std::move(node);
  return OS_OK;
}

int MemoryFileSystem::status(const std::string& path, FileInfo& info) {
  const std::string key = normalisePath(path);
  if (dirs_.count(key)) {
    info = FileInfo{0, true};
    return OS_OK;
  }
  auto it = files_.find(key);
  if (it == files_.end()) return parentExists(key) ? OS_PATH_NOT_FOUND : OS_NOT_FOUND;
  info = FileInfo{int64_t(it->second->data.size()), false};
  return OS_OK;
}

int MemoryFileSystem::list(const std::string& dir, std::vector<DirEntry>& entries) {
  const std::string key = normalisePath(dir);
  if (!dirs_.count(key)) return files_.count(key) ? OS_ACCESS_DENIED : OS_PATH_NOT_FOUND;
  entries.clear();
  // Scans all files and keeps those directly in the directory; deeper ones have another parent.
  // The caller's vector is cleared only once the directory is known to exist.
  for (const auto& [path, node] : files_)
    if (parentOf(path) == key) entries.push_back({baseName(path), int64_t(node->data.size()), false});
  for (const std::string& d : dirs_)
    if (d != key && d != "/" && d != "." && parentOf(d) == key) entries.push_back({baseName(d), 0, true});
  return OS_OK;
}

int MemoryFileSystem::listNames(const std::string& dir, std::vector<std::string>& names) {
  std::vector<DirEntry> entries;
  if (int rc = list(dir, entries)) return rc;
  names.clear();
  for (auto& e : entries) names.push_back(std::move(e.name));
  return OS_OK;
}

int MemoryFileSystem::makeDirectory(const std::string& path) {
  const std::string key = normalisePath(path);
  if (dirs_.count(key) || files_.count(key)) return OS_FILE_EXISTS;
  if (int rc = parentExists(key)) return rc;
  dirs_.insert(key);
  return OS_OK;
}

bool MemoryFileSystem::put(const std::string& path, std::string bytes) {
  const std::string key = normalisePath(path);
  // A nonzero code from parentExists means the directory is missing.
  if (dirs_.count(key) || parentExists(key)) return false;
  auto& slot = files_[key];
  if (!slot) slot = std::make_shared<Node>();
  // An existing node is kept and only its bytes change, so files already open on it read the new
  // content.
  slot->data = std::move(bytes);
  return true;
}

std::string MemoryFileSystem::get(const std::string& path) const {
  auto it = files_.find(normalisePath(path));
  return it == files_.end() ? std::string() : it->second->data;
}

bool MemoryFileSystem::exists(const std::string& path) const { return files_.count(normalisePath(path)) > 0; }

}  // namespace os
