// One open index file: its handle, the header state kept in memory, and the
// cache through which every page is read and changed.
//
// Contract: a page handed out stays in memory while a Ref to it lives (its
// use count pins it) and, once marked changed, until flush() writes it. The
// tree code changes pages only between the write lock's start and flush(),
// which the lock release calls; nothing is written behind its back. Pages
// that come from disk are checked (full block read, key count within M,
// offsets a permutation) before anyone sees them, so the page code may trust
// them; a page that fails gives the corruption report 32/1012 and an empty
// Ref, and the operation that needed it fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/source_location.h"
#include "os/large_memory.h"
#include "storage/ntx_format.h"

class CoreRuntime;

namespace ntx {

class Pager {
  // Trivially destructible: slots in the region are never destroyed one by
  // one, the region goes as a whole.
  struct Slot {
    uint32_t offset = 0;  // 0: the slot holds no page
    int uses = 0;
    bool changed = false;
    bool referenced = false;
    alignas(8) uint8_t data[kBlockSize];
  };
  static_assert(std::is_trivially_destructible_v<Slot>);

 public:
  // A pinned page. Empty after a failure.
  class Ref {
   public:
    Ref() = default;
    Ref(const Ref& o) : s_(o.s_), g_(o.g_) { if (s_) ++s_->uses; }
    Ref(Ref&& o) noexcept : s_(o.s_), g_(o.g_) { o.s_ = nullptr; }
    Ref& operator=(Ref o) noexcept {
      std::swap(s_, o.s_);
      std::swap(g_, o.g_);
      return *this;
    }
    ~Ref() { if (s_) --s_->uses; }

    explicit operator bool() const { return s_ != nullptr; }
    Page page() const { return Page(s_->data, *g_); }
    uint32_t offset() const { return s_->offset; }
    // Marks the page changed: it stays cached until flush() writes it.
    void changed() const { s_->changed = true; }

   private:
    friend class Pager;
    Ref(Slot* s, const Geometry* g) : s_(s), g_(g) { ++s_->uses; }
    Slot* s_ = nullptr;
    const Geometry* g_ = nullptr;
  };

  // Takes over an open handle; `fileSize` places new pages at the end.
  Pager(CoreRuntime& rt, int handle, std::string fileName, const Header& header, int64_t fileSize,
        bool shared);
  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  CoreRuntime& runtime() { return rt_; }
  const std::string& fileName() const { return name_; }
  int handle() const { return handle_; }
  bool shared() const { return shared_; }
  const Geometry& geometry() const { return geo_; }
  const Header& header() const { return header_; }
  uint32_t root() const { return header_.root; }
  void setRoot(uint32_t offset);

  // A page of the tree, from the cache or the file. The cached case is
  // inline: a seek takes a page per level.
  Ref get(uint32_t offset) {
    const size_t page = offset / kBlockSize;
    if (page < table_.size() && offset % kBlockSize == 0) {
      if (Slot* s = table_[page]) {
        s->referenced = true;
        return Ref(s, &geo_);
      }
    }
    return load(offset);
  }
  // A new formatted page, already marked changed: the head of the free list
  // when there is one, else a page at the end of the file.
  Ref allocate();
  // Puts a page on the free list (its item 0 child links the old head).
  void release(const Ref& page);

  // Writes every changed page, then the short header when the root or the
  // free list changed (on a shared file after any written page too, so that
  // other programs see from the counter that their cached pages are stale).
  // A short write reports 24/1011; answers success.
  bool flush();
  // The same without the report: a failure answers false with the OS code
  // in `oscode`. Pages that could not be written are not tried again.
  bool writeChanged(int& oscode);
  // Writes the whole header block (counter + 1).
  bool writeFullHeader();
  // Re-reads bytes 0-11 (a shared file, when its outermost lock is taken):
  // the free list is taken over, and a changed counter or root drops the
  // cache. False when the bytes cannot be read.
  bool rereadHeader();
  // Grows each time rereadHeader() finds the file changed by someone else:
  // positions taken before then may point into pages that are gone.
  uint64_t generation() const { return generation_; }
  // Forgets every cached page that is not changed.
  void dropClean();
  // Commits the file to disk when something was written since the last
  // commit; a failure reports 24/1011 and answers false.
  bool commit();
  // The file was opened only to read (its close then reports nothing).
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Closes the handle (changed pages must have been flushed); a failed close
  // of a file opened to write reports 24/1011.
  void close();

  // The corruption report 32/1012 for this file (neither retry nor default).
  void reportCorruption(SourceLocation where = SourceLocation::current());
  // Pages currently held by the cache (for tests and benchmarks).
  size_t cachedSlots() const { return slots_.size(); }
  // Slots are added up to this many before cached pages are reused; beyond
  // it, only when every slot is pinned or changed (16 at a time). The cache
  // starts empty and grows on demand up to the file's pages, at most 65,536
  // (64 MiB): an index of a million keys (25 MB) is then seeked from memory
  // once its pages were read, and a small one takes no more than it has. At
  // least 32.
  void setCacheLimit(size_t slots) { limit_ = slots < 32 ? 32 : slots; }
  static constexpr size_t kMaxCachedPages = 65536;

 private:
  // get() of a page that is not cached.
  Ref load(uint32_t offset);
  Slot* freeSlot();
  Slot* newSlot();
  Ref adopt(Slot* s, uint32_t offset);
  void forget(Slot* s);

  CoreRuntime& rt_;
  int handle_;
  std::string name_;
  Header header_;
  Geometry geo_;
  bool shared_;
  bool headerChanged_ = false;
  uint64_t generation_ = 0;
  bool written_ = false;
  bool readOnly_ = false;
  uint32_t nextPage_;
  std::vector<Slot*> slots_;
  // The slots' memory: a region of large pages for the first ones when the
  // cache may grow to 2 MiB or more (a seek reaches pages at random), the
  // heap for the rest.
  os::LargeRegion region_;
  bool regionTried_ = false;
  std::vector<std::unique_ptr<Slot>> heapSlots_;
  // The cached slot of each page number (offset / 1024), null when the page
  // is not cached: one memory access per lookup. It only grows to the
  // highest page read or made, so its size follows the file's.
  std::vector<Slot*> table_;
  size_t hand_ = 0;
  size_t limit_ = 32;
};

}  // namespace ntx
