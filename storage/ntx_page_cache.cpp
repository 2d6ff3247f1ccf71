/*
 * Keeps the pages of one index file in memory slots and moves them to and from disk. A lookup that
 * misses the page table goes through load(), which takes a slot, reads and checks the block, and
 * only then enters it in the table; allocate() enters a page without reading it. Changes stay in
 * the slots until writeChanged() writes them, followed by the short header that carries the root,
 * the free list and the change counter. On a shared file rereadHeader() compares that counter with
 * the one in memory to decide whether cached pages still hold.
 */
#include "storage/ntx_page_cache.h"

#include <algorithm>
#include <new>

#include "core/core_runtime.h"
#include "storage/ntx_errors.h"

namespace ntx {

namespace {

// The first page offset at or after the end of a file of `size` bytes.
uint32_t pageEnd(int64_t size) {
  // Rounds up to whole blocks, and an empty file still counts its header block: 0 bytes give 1024,
  // 2500 give 3072.
  int64_t end = (std::max<int64_t>(size, kBlockSize) + kBlockSize - 1) / kBlockSize * kBlockSize;
  // The cap is the last block-aligned 32-bit offset, 4,294,966,272, which allocate() refuses to
  // hand out.
  return uint32_t(std::min<int64_t>(end, int64_t(UINT32_MAX) / kBlockSize * kBlockSize));
}

}  // namespace

Pager::Pager(CoreRuntime& rt, int handle, std::string fileName, const Header& header, int64_t fileSize,
             bool shared)
    : rt_(rt), handle_(handle), name_(std::move(fileName)), header_(header), shared_(shared) {
  geo_.keyLength = header_.keyLength;
  geo_.maxKeys = header_.maxKeys;
  nextPage_ = pageEnd(fileSize);
  // One slot per block of the file, header included; setCacheLimit() raises small results, so a
  // 10-block file still gets 32.
  setCacheLimit(std::min<size_t>(size_t(nextPage_ / kBlockSize), kMaxCachedPages));
}

Pager::~Pager() {
  WithheldReports withheld(rt_);
  try {
    close();
  } catch (...) {
  }
}

// The handle is cleared before the system call and any report, so a second call, such as the
// destructor's, does nothing.
void Pager::close() {
  int h = handle_;
  handle_ = -1;
  // A close can be where the system tells of writes it could not carry out;
  // for a file opened only to read it tells nothing.
  if (h < 0) return;
  if (FileStatus st = rt_.files.close(h); !st && !readOnly_) reportWriteError(rt_, name_, st.code());
}

void Pager::setRoot(uint32_t offset) {
  header_.root = offset;
  headerChanged_ = true;
}

void Pager::reportCorruption(SourceLocation where) { ntx::reportCorruption(rt_, name_, 0, where); }

Pager::Slot* Pager::newSlot() {
  // The region is asked for once, sized by the limit at that moment. Slots must not move, since
  // table_ and every Ref hold plain pointers to them, so later growth goes to the heap.
  if (!regionTried_) {
    regionTried_ = true;
    if (limit_ * sizeof(Slot) >= os::kLargePageBytes) region_ = os::LargeRegion(limit_ * sizeof(Slot));
  }
  const size_t at = slots_.size() * sizeof(Slot);
  Slot* s;
  if (region_.data() && at + sizeof(Slot) <= region_.size()) {
    s = new (region_.data() + at) Slot();
  } else {
    heapSlots_.push_back(std::make_unique<Slot>());
    s = heapSlots_.back().get();
  }
  slots_.push_back(s);
  return s;
}

// The slot returned has offset 0 and no table entry; adopt() gives it both. Two rounds suffice for
// the sweep: the first may only clear `referenced` marks, the second then finds a slot if one can
// be reused.
Pager::Slot* Pager::freeSlot() {
  if (slots_.size() < limit_) return newSlot();
  // Clock sweep over the slots that are neither pinned nor changed.
  for (size_t n = 0; n < 2 * slots_.size(); ++n) {
    Slot* s = slots_[hand_];
    hand_ = (hand_ + 1) % slots_.size();
    if (s->uses || s->changed) continue;
    if (s->offset == 0) return s;
    if (s->referenced) {
      s->referenced = false;
      continue;
    }
    forget(s);
    return s;
  }
  // Everything is in use or waiting to be written: grow.
  size_t first = slots_.size();
  for (int i = 0; i < 16; ++i) newSlot();
  return slots_[first];
}

void Pager::forget(Slot* s) {
  table_[s->offset / kBlockSize] = nullptr;
  s->offset = 0;
}

Pager::Ref Pager::adopt(Slot* s, uint32_t offset) {
  s->offset = offset;
  s->referenced = true;
  s->changed = false;
  size_t page = offset / kBlockSize;
  if (page >= table_.size()) table_.resize(std::max(page + 1, table_.size() * 2), nullptr);
  table_[page] = s;
  return Ref(s, &geo_);
}

Pager::Ref Pager::load(uint32_t offset) {
  if (offset == 0 || offset % kBlockSize != 0 || handle_ < 0) {
    reportCorruption();
    return {};
  }
  Slot* s = freeSlot();
  // The slot still has offset 0 here, so after a failed read or check no lookup can find it and a
  // later sweep takes it again.
  if (rt_.files.readAt(handle_, offset, s->data, kBlockSize).bytes != kBlockSize || !Page(s->data, geo_).valid()) {
    reportCorruption();
    return {};
  }
  return adopt(s, offset);
}

Pager::Ref Pager::allocate() {
  uint32_t offset;
  if (header_.freeHead != 0) {
    Ref head = get(header_.freeHead);
    if (!head) return {};
    offset = head.offset();
    // The link to the next free page is taken before format() remakes the page.
    header_.freeHead = head.page().child(0);
    headerChanged_ = true;
    head.page().format();
    head.changed();
    return head;
  }
  if (shared_) {
    // Another program may have appended pages since our last look.
    const os::IoResult size = rt_.files.size(handle_);
    if (size.bytes > 0) nextPage_ = std::max(nextPage_, pageEnd(size.bytes));
  }
  if (nextPage_ > UINT32_MAX - kBlockSize) {
    // The file cannot address another page.
    reportCorruption();
    return {};
  }
  offset = nextPage_;
  nextPage_ += kBlockSize;
  // The cache follows the file as it grows.
  limit_ = std::max(limit_, std::min<size_t>(size_t(nextPage_ / kBlockSize), kMaxCachedPages));
  Ref r = adopt(freeSlot(), offset);
  r.page().format();
  r.changed();
  return r;
}

void Pager::release(const Ref& page) {
  Page p = page.page();
  p.format();
  p.setChild(0, header_.freeHead);
  header_.freeHead = page.offset();
  headerChanged_ = true;
  page.changed();
}

bool Pager::flush() {
  int oscode = 0;
  if (writeChanged(oscode)) return true;
  reportWriteError(rt_, name_, oscode);
  return false;
}

bool Pager::writeChanged(int& oscode) {
  std::vector<Slot*> dirty;
  for (auto& s : slots_) {
    if (s->changed && s->offset != 0) dirty.push_back(s);
  }
  // In ascending order, pages newly added at the end extend the file one after another.
  std::sort(dirty.begin(), dirty.end(), [](Slot* a, Slot* b) { return a->offset < b->offset; });
  bool ok = true;
  for (Slot* s : dirty) {
    if (ok) {
      const os::IoResult wrote = rt_.files.writeAt(handle_, s->offset, s->data, kBlockSize);
      ok = wrote.bytes == kBlockSize;
      if (!ok) oscode = wrote.error;
    }
    s->changed = false;
  }
  if (!dirty.empty()) written_ = true;
  // The header goes last and only if every page was written, so the file's root and free list are
  // not switched to pages that failed to reach it.
  if (ok && (headerChanged_ || (shared_ && !dirty.empty()))) {
    ++header_.counter;
    uint8_t b[kShortHeader];
    encodeShortHeader(header_, b);
    const os::IoResult wrote = rt_.files.writeAt(handle_, 0, b, kShortHeader);
    if (wrote.bytes != kShortHeader) {
      ok = false;
      oscode = wrote.error;
    }
    headerChanged_ = false;
    written_ = true;
  }
  return ok;
}

bool Pager::writeFullHeader() {
  ++header_.counter;
  uint8_t b[kBlockSize];
  encodeHeader(header_, b);
  headerChanged_ = false;
  written_ = true;
  const os::IoResult wrote = rt_.files.writeAt(handle_, 0, b, kBlockSize);
  if (wrote.bytes == kBlockSize) return true;
  reportWriteError(rt_, name_, wrote.error);
  return false;
}

bool Pager::rereadHeader() {
  uint8_t b[kShortHeader];
  if (rt_.files.readAt(handle_, 0, b, kShortHeader).bytes != kShortHeader) return false;
  Header now = header_;
  decodeShortHeader(b, now);
  // Root 0 is refused because block 0 is the header, while a free head of 0 just means an empty
  // list. Decoding into a copy leaves header_ untouched on failure.
  if (now.root == 0 || now.root % kBlockSize != 0 || now.freeHead % kBlockSize != 0) return false;
  // Our own writes raise the counter in memory too, so they do not look foreign: 7 in both places
  // keeps the cache, 8 in the file against 7 here drops it.
  bool stale = now.counter != header_.counter || now.root != header_.root;
  header_.counter = now.counter;
  header_.root = now.root;
  header_.freeHead = now.freeHead;
  if (stale) {
    dropClean();
    ++generation_;
  }
  return true;
}

void Pager::dropClean() {
  for (auto& s : slots_) {
    if (s->offset != 0 && !s->changed && s->uses == 0) forget(s);
  }
}

// Changed pages still in the cache are not written here, so flush() has to come first.
bool Pager::commit() {
  const FileStatus st = !written_ || handle_ < 0 ? FileStatus() : rt_.files.commit(handle_);
  written_ = false;
  if (!st) reportWriteError(rt_, name_, st.code());
  return st.ok();
}

}  // namespace ntx
