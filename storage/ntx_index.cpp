/*
 * Runs one open index file: each cursor or change call takes a lock, lets the tree do the work and
 * answers its Status. Cursor calls hold the read lock for their own scope, while insert() and
 * remove() release the write lock explicitly to learn whether the write succeeded. The pager's
 * generation number guards the position: calls that set a position note it, and a skip that finds
 * it changed first looks up its old key through reposition().
 */
#include "storage/ntx_index.h"

#include "core/core_runtime.h"
#include "core/text.h"
#include "storage/ntx_errors.h"

namespace ntx {

namespace {

size_t nameStart(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string withNtxExtension(std::string_view name) {
  std::string s(name);
  // The dot is looked for after the last separator only, so "data.d/cust" still becomes
  // "data.d/cust.ntx".
  if (s.find('.', nameStart(s)) == std::string::npos) s += ".ntx";
  return s;
}

std::string baseTagName(std::string_view fileName, size_t max) {
  std::string_view base = fileName.substr(nameStart(fileName));
  // The name is cut at its first dot, not its last: "a.b.ntx" gives "A".
  size_t dot = base.find('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return UPPER(base.substr(0, max));
}

Index::Index(std::unique_ptr<Pager> pager, std::string tagName, bool customName, const KeyDesc& key,
             int lockScheme)
    : pager_(std::move(pager)),
      tree_(*pager_, key.type == 'C', pager_->header().descending, pager_->header().unique),
      locks_(*pager_, pager_->header().scheme4() ? 4 : lockScheme),
      tagName_(std::move(tagName)),
      customName_(customName),
      key_(key) {}

// Closing may report a failed close (the pager's); a destructor withholds it.
Index::~Index() {
  // The pager must be set up before the tree and the locks, which are built from it; the order of
  // the members in the class ensures that.
  if (!pager_) return;
  WithheldReports withheld(pager_->runtime());
  try {
    close();
  } catch (...) {
  }
}

std::unique_ptr<Index> Index::open(CoreRuntime& rt, std::string_view name, const OpenOptions& options,
                                   OpenFailure* why) {
  auto failWith = [&](OpenFailure f) {
    if (why) *why = f;
    return std::unique_ptr<Index>();
  };
  if (why) *why = OpenFailure::None;
  if (name.empty()) return failWith(OpenFailure::NoName);
  // The name is cut to 255 characters before the extension is added, so the result can be up to
  // four longer.
  std::string fileName = withNtxExtension(name.substr(0, 255));
  int mode = (options.readOnly ? FO_READ : FO_READWRITE) | (options.shared ? FO_SHARED : FO_EXCLUSIVE);
  int h;
  for (;;) {
    const Opened opened = rt.files.open(fileName, mode);
    h = opened.handle;
    if (opened) break;
    // Only Retry goes round the loop again; any other answer that returns here gives up with
    // OpenFailure::Open.
    if (rt.raise({.subsystem = "DBFNTX", .gencode = EG_OPEN, .subcode = 1003, .filename = fileName,
                  .oscode = opened.code, .canRetry = true, .canDefault = true}) != ErrorAction::Retry)
      return failWith(OpenFailure::Open);
  }
  uint8_t block[kBlockSize];
  const os::IoResult read = rt.files.readAt(h, 0, block, kBlockSize);
  Header header;
  std::string refusal = decodeHeader(block, size_t(read.bytes), header);
  if (refusal.empty() && options.acceptTexts) {
    std::string forText = header.hasFor() && !header.forText.empty() && uint8_t(header.forText[0]) >= 32
                              ? header.forText
                              : std::string();
    if (!options.acceptTexts(header.keyText, forText)) refusal = "key text";
  }
  if (!refusal.empty()) {
    // The handle is closed before the report, since no pager owns it yet and a report that unwinds
    // would leave it open.
    rt.files.close(h);
    reportCorruption(rt, fileName, read.error);
    return failWith(OpenFailure::Corrupt);
  }
  KeyDesc key;
  // The header stores no key type, so 'C' stands in until the driver calls setKeyType().
  key.type = 'C';
  key.length = header.keyLength;
  key.decimals = header.keyDecimals;
  std::string tag = header.tagName.empty() ? baseTagName(fileName, kTagSize) : UPPER(header.tagName);
  auto pager = std::make_unique<Pager>(rt, h, fileName, header, rt.files.size(h).bytes, options.shared);
  pager->setReadOnly(options.readOnly);
  return std::unique_ptr<Index>(
      new Index(std::move(pager), tag, !header.tagName.empty(), key, options.lockScheme));
}

void Index::setKeyType(char type) {
  key_.type = type;
  // The tree keeps its own note of whether keys are character keys, so both must change together.
  tree_.setTypeC(type == 'C');
}

void Index::close() {
  if (pager_) pager_->close();
}

bool Index::flush(bool hardCommit) { return !hardCommit || pager_->commit(); }

Status Index::goTop() {
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  seenGeneration_ = pager_->generation();
  return tree_.first();
}

Status Index::goBottom() {
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  seenGeneration_ = pager_->generation();
  return tree_.last();
}

Status Index::reposition(bool forward, bool& stepped) {
  stepped = false;
  seenGeneration_ = pager_->generation();
  // Without a current key there is nothing to find again; `stepped` stays false and the caller
  // makes its ordinary step.
  if (!tree_.positioned()) return Status::Ok;
  // Copied because key() answers only a view, and the searches below move the cursor it comes
  // from.
  std::string key(tree_.key());
  uint32_t recno = tree_.recno();
  Status s = tree_.findRecord(key, recno);
  if (s != Status::None) return s;
  // The key went away meanwhile: the first key after it is the next one.
  bool found = false;
  s = tree_.seek(key, false, found);
  if (s == Status::Failed) return s;
  stepped = true;
  if (forward) return s;
  // Suppose the cursor stood on B of A, B, C and B was removed. The seek lands on C, which is the
  // answer going forward; going back, one step from C gives A. If nothing follows B, the last key
  // is the one before it.
  return s == Status::Ok ? tree_.prev() : tree_.last();
}

Status Index::skipNext() {
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  if (seenGeneration_ != pager_->generation()) {
    bool stepped = false;
    Status s = reposition(true, stepped);
    // After `stepped` the neighbour is already current, and a further next() would skip a key.
    if (s == Status::Failed || stepped) return s;
  }
  return tree_.next();
}

Status Index::skipPrev() {
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  if (seenGeneration_ != pager_->generation()) {
    bool stepped = false;
    Status s = reposition(false, stepped);
    if (s == Status::Failed || stepped) return s;
  }
  return tree_.prev();
}

Status Index::seek(std::string_view value, bool last, bool& found) {
  found = false;
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  seenGeneration_ = pager_->generation();
  // The value is cut but not padded, so a short one stays a partial key; findRecord() pads because
  // it needs the exact stored key.
  return tree_.seek(value.substr(0, size_t(key_.length)), last, found);
}

Status Index::findRecord(std::string_view key, uint32_t recno) {
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  seenGeneration_ = pager_->generation();
  return tree_.findRecord(keyFromText(key, key_.length), recno);
}

Status Index::keyCount(uint64_t& count) {
  // The cached count serves only an unshared file, as another program could change a shared one
  // unnoticed. A failed count leaves the cache invalid.
  if (countValid_ && !pager_->shared()) {
    count = count_;
    return Status::Ok;
  }
  ReadLock lock(*this);
  if (!lock) return Status::Failed;
  Status s = tree_.countKeys(count_);
  countValid_ = s == Status::Ok;
  count = count_;
  return s;
}

Status Index::insert(std::string_view key, uint32_t recno) {
  WriteLock lock(*this);
  if (!lock) return Status::Failed;
  countValid_ = false;
  Status s = tree_.insert(keyFromText(key, key_.length), recno);
  // Released by hand because the destructor withholds write failures. A failed write overrides the
  // tree's answer, even when the key went in; remove() works the same way.
  if (!lock.release()) return Status::Failed;
  return s;
}

Status Index::remove(std::string_view key, uint32_t recno) {
  WriteLock lock(*this);
  if (!lock) return Status::Failed;
  countValid_ = false;
  Status s = tree_.remove(keyFromText(key, key_.length), recno);
  if (!lock.release()) return Status::Failed;
  return s;
}

}  // namespace ntx
