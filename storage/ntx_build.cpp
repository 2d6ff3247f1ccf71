#include "storage/ntx_build.h"

#include <cstring>

#include "core/core_runtime.h"
#include "core/text.h"
#include "storage/ntx_errors.h"

namespace ntx {

namespace {

// Completed pages are written in batches of this many consecutive blocks
// (1 MiB).
constexpr size_t kWriteBatch = 1024;

}  // namespace

std::unique_ptr<Builder> Builder::start(CoreRuntime& rt, const CreateOptions& options) {
  if (!geometryFits(options.key.length, maxKeysFor(options.key.length))) {
    // The driver refuses unusable keys before it gets here; a length that
    // slipped through still must not reach the page code.
    rt.raise({.subsystem = "DBFNTX", .gencode = EG_DATAWIDTH, .subcode = 1026,
              .filename = withNtxExtension(options.fileName)});
    return nullptr;
  }
  std::string fileName = withNtxExtension(options.fileName);
  std::string def = rt.settings.text(SET_DEFAULT);
  if (fileName.find_first_of("/\\:") == std::string::npos && !def.empty()) {
    char last = def.back();
    fileName = def + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + fileName;
  }
  for (;;) {
    const Opened made = rt.files.create(fileName);
    if (made) return std::unique_ptr<Builder>(new Builder(rt, options, made.handle, fileName));
    if (rt.raise({.subsystem = "DBFNTX", .gencode = EG_CREATE, .subcode = 1006, .filename = fileName,
                  .oscode = made.code, .canRetry = true, .canDefault = true}) != ErrorAction::Retry)
      return nullptr;
  }
}

Builder::Builder(CoreRuntime& rt, const CreateOptions& options, int handle, std::string fileName)
    : rt_(rt),
      options_(options),
      handle_(handle),
      fileName_(std::move(fileName)),
      sorter_(rt, options.key.length, options.descending, options.recordCount, fileName_) {
  geo_.keyLength = options.key.length;
  geo_.maxKeys = maxKeysFor(options.key.length);
  if (!options.custom && options.recordCount > 0) pending_.reserve(kWriteBatch * kBlockSize);
}

Builder::~Builder() {
  if (handle_ >= 0) rt_.files.close(handle_);
}

void Builder::add(std::string_view key, uint32_t recno) {
  if (options_.custom || failed_) return;
  if (key.size() == size_t(geo_.keyLength)) {
    sorter_.add(reinterpret_cast<const uint8_t*>(key.data()), recno);
    return;
  }
  scratch_ = keyFromText(key, geo_.keyLength);
  sorter_.add(reinterpret_cast<const uint8_t*>(scratch_.data()), recno);
}

// Adds one sorted entry bottom-up: a level with room takes it; a full level
// gets the pending child as its last child, is written, starts a new page,
// and the entry moves up carrying the written page as its left child.
void Builder::place(const uint8_t* key, uint32_t recno) {
  uint32_t left = 0;
  for (size_t level = 0;; ++level) {
    if (level == levels_.size()) {
      levels_.push_back(std::make_unique<uint8_t[]>(kBlockSize));
      Page(levels_[level].get(), geo_).format();
    }
    Page p(levels_[level].get(), geo_);
    if (p.count() < geo_.maxKeys) {
      p.append(left, recno, key);
      return;
    }
    p.setChild(geo_.maxKeys, left);
    pending_.insert(pending_.end(), p.data(), p.data() + kBlockSize);
    left = nextOffset_;
    nextOffset_ += kBlockSize;
    if (pending_.size() >= kWriteBatch * kBlockSize) writePending();
    p.format();
  }
}

bool Builder::writePending() {
  if (!pending_.empty() && !failed_) {
    int64_t n = int64_t(pending_.size());
    if (os::IoResult r = rt_.files.writeAt(handle_, pendingStart_, pending_.data(), n); r.bytes != n) {
      failed_ = true;
      reportWriteError(rt_, fileName_, r.error);
    }
  }
  pendingStart_ += uint32_t(pending_.size());
  pending_.clear();
  return !failed_;
}

void Builder::placeSorted() {
  sorter_.finish();
  const uint8_t* key;
  uint32_t recno;
  std::string previous;
  bool havePrevious = false;
  const size_t len = size_t(geo_.keyLength);
  while (!failed_ && sorter_.next(key, recno)) {
    if (options_.unique) {
      // Only the first record of each key value enters a unique order.
      if (havePrevious && std::memcmp(previous.data(), key, len) == 0) continue;
      previous.assign(reinterpret_cast<const char*>(key), len);
      havePrevious = true;
    }
    place(key, recno);
  }
  if (sorter_.failed()) failed_ = true;
  writePending();
}

Header Builder::header() const {
  Header h;
  h.signature = uint16_t((options_.forText.empty() ? kSignature : kSignatureFor) |
                         (options_.lockScheme4 ? kSignatureScheme4 : 0));
  h.keyLength = uint16_t(geo_.keyLength);
  h.keyDecimals = uint16_t(options_.key.decimals);
  h.maxKeys = uint16_t(geo_.maxKeys);
  h.keyText = options_.keyText.substr(0, kTextSize);
  h.forText = options_.forText.substr(0, kTextSize);
  h.tagName = UPPER(std::string_view(options_.tagName).substr(0, 10));
  h.unique = options_.unique;
  h.descending = options_.descending;
  h.custom = options_.custom;
  return h;
}

bool Builder::closeLevels(Pager& pg) {
  // The unfinished page of each level becomes the last child of the one
  // above; the highest is the root. They follow the full pages in the file.
  uint32_t below = 0;
  if (levels_.empty()) {
    Pager::Ref root = pg.allocate();
    if (!root) return false;
    below = root.offset();
  }
  for (auto& level : levels_) {
    Pager::Ref r = pg.allocate();
    if (!r) return false;
    std::memcpy(r.page().data(), level.get(), kBlockSize);
    Page p = r.page();
    p.setChild(p.count(), below);
    below = r.offset();
  }
  levels_.clear();
  pg.setRoot(below);
  return true;
}

bool Builder::evenOutRightEdge(Pager& pg) {
  // Down the rightmost path, a last child below half takes keys from its
  // left neighbour (a full page) through the separator.
  uint32_t offset = pg.root();
  for (;;) {
    Pager::Ref parent = pg.get(offset);
    if (!parent) return false;
    Page p = parent.page();
    const int k = p.count();
    if (k == 0 || p.child(k) == 0) return true;
    Pager::Ref last = pg.get(p.child(k));
    if (!last) return false;
    if (last.page().count() < geo_.half()) {
      Pager::Ref left = pg.get(p.child(k - 1));
      if (!left) return false;
      evenOut(p, k - 1, left.page(), last.page());
      parent.changed();
      left.changed();
      last.changed();
    }
    offset = p.child(k);
  }
}

std::unique_ptr<Index> Builder::finish() {
  if (handle_ < 0) return nullptr;
  if (!failed_) placeSorted();
  sorter_.close();
  if (failed_) return nullptr;

  const Header h = header();
  bool customName = !options_.tagName.empty();
  std::string tag = customName ? h.tagName : baseTagName(fileName_, 10);
  auto pager = std::make_unique<Pager>(rt_, handle_, fileName_, h, int64_t(nextOffset_), false);
  handle_ = -1;
  std::unique_ptr<Index> index(new Index(std::move(pager), tag, customName, options_.key, 1));
  Pager& pg = index->pager();
  {
    Index::WriteLock lock(*index);
    if (!closeLevels(pg) || !evenOutRightEdge(pg) || !pg.writeFullHeader() || !lock.release()) return nullptr;
  }
  return index;
}

}  // namespace ntx
