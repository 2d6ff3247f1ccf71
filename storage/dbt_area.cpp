// The memo driver: the ".dbt" file beside a table (layout in dbt_area.h).
#include "storage/dbt_area.h"

#include <cstring>
#include <vector>

#include "core/core_runtime.h"
#include "storage/dbf_format.h"

namespace {

constexpr uint8_t kTextEnd = 0x1A;
// A text this much shorter than a block is rewritten in place.
constexpr uint64_t kInPlaceBelow = 511;
// The largest block number either field width can hold: 10 decimal digits
// fit more, but a 4-byte field and every reader we share files with stop at
// 32 bits.
constexpr uint64_t kMaxBlock = 0xFFFFFFFFull;

}  // namespace

uint8_t DbtArea::headerVersion() const {
  if (hasMemo_ && version_ != dbf::kVersionFox && version_ != 0x31) return dbf::kVersionMemo;
  return version_;
}

// --- the file ---------------------------------------------------------------------

bool DbtArea::openMemoFile() {
  int mode = (readOnly_ ? FO_READ : FO_READWRITE) | (shared_ ? FO_DENYNONE : FO_EXCLUSIVE);
  for (;;) {
    const Opened opened = rt_.files.open(memoName_, mode);
    memo_ = opened.handle;
    if (opened) break;
    if (report(EG_OPEN, EDB_OPEN, memoName_, opened.code, true, true) != ErrorAction::Retry) return false;
  }
  memoBlockSize_ = kBlockSize;
  memoWritten_ = false;
  return true;
}

bool DbtArea::createMemoFile() {
  for (;;) {
    const Opened made = rt_.files.create(memoName_, false);
    memo_ = made.handle;
    if (made) break;
    if (report(EG_CREATE, EDB_CREATE, memoName_, made.code, true, false) != ErrorAction::Retry)
      return false;
  }
  memoBlockSize_ = kBlockSize;
  uint8_t first[kBlockSize] = {};
  le::put32(first, 1);
  FileStatus st = transferred(rt_.files.writeAt(memo_, 0, first, kBlockSize), kBlockSize);
  if (st) st = rt_.files.truncate(memo_, kBlockSize);
  if (!st) {
    report(EG_WRITE, EDB_WRITE, memoName_, st.code());
    closeMemoFile();
    return false;
  }
  memoWritten_ = true;
  return true;
}

void DbtArea::memoLock(bool exclusive) {
  if (!shared_ || memo_ < 0) return;
  // Waits until granted (a user break ends the program meanwhile); a
  // refusal is no contention but a handle that cannot take the lock, or a
  // wait given up while the program ends, and the text is then used
  // unlocked.
  memoLocked_ = rt_.files.lock(memo_, 0, 1, exclusive, true).ok();
}

void DbtArea::memoUnlock() {
  if (memoLocked_) rt_.files.unlock(memo_, 0, 1);
  memoLocked_ = false;
}

// --- block numbers in the record ------------------------------------------------------

uint64_t DbtArea::blockOf(int i) const {
  const FieldInfo& f = field(size_t(i));
  const uint8_t* p = rec_.data() + f.offset;
  if (f.length == 4) return le::get32(p);
  uint64_t n = 0;
  for (uint32_t k = 0; k < f.length; ++k)
    if (p[k] >= '0' && p[k] <= '9') n = n * 10 + uint64_t(p[k] - '0');
  return n;
}

void DbtArea::storeBlock(int i, uint64_t block) {
  const FieldInfo& f = field(size_t(i));
  uint8_t* p = rec_.data() + f.offset;
  if (f.length == 4) {
    le::put32(p, uint32_t(block));
    return;
  }
  std::memset(p, ' ', f.length);
  for (uint32_t k = f.length; block != 0 && k > 0; --k, block /= 10) p[k - 1] = uint8_t('0' + block % 10);
}

// --- texts -------------------------------------------------------------------------------

bool DbtArea::scanText(uint64_t block, std::string* text, uint64_t& length) {
  length = 0;
  if (block == 0 || memo_ < 0) return true;
  // The first piece is one block, the usual size of a text; longer texts
  // are read in growing pieces.
  std::vector<uint8_t> piece(kBlockSize);
  int64_t pos = int64_t(block * kBlockSize);
  for (;;) {
    const os::IoResult read = rt_.files.readAt(memo_, pos, piece.data(), int64_t(piece.size()));
    if (read.error && read.bytes == 0) {
      report(EG_READ, EDB_READ, memoName_, read.error);
      return false;
    }
    const int64_t got = read.bytes;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(piece.data(), kTextEnd, size_t(got)));
    size_t take = end ? size_t(end - piece.data()) : size_t(got);
    if (text) text->append(reinterpret_cast<const char*>(piece.data()), take);
    length += take;
    if (end || got < int64_t(piece.size())) return true;
    pos += got;
    if (piece.size() < 64 * 1024) piece.resize(piece.size() * 2);
  }
}

bool DbtArea::writeText(uint64_t block, const std::string& text) {
  // The text and 0x1A up to the end of its last block.
  std::vector<uint8_t> bytes(text.size() + (kBlockSize - text.size() % kBlockSize), kTextEnd);
  std::memcpy(bytes.data(), text.data(), text.size());
  int64_t n = int64_t(bytes.size());
  if (FileStatus st = transferred(rt_.files.writeAt(memo_, int64_t(block * kBlockSize), bytes.data(), n), n); !st) {
    report(EG_WRITE, EDB_WRITE, memoName_, st.code());
    return false;
  }
  memoWritten_ = true;
  return true;
}

uint64_t DbtArea::endBlock() {
  const os::IoResult size = rt_.files.size(memo_);
  uint64_t block = size.bytes > 0 ? (uint64_t(size.bytes) + kBlockSize - 1) / kBlockSize : 0;
  return block == 0 ? 1 : block;
}

bool DbtArea::allocateAtEnd(uint64_t length, uint64_t& block) {
  uint8_t head[4];
  if (rt_.files.readAt(memo_, 0, head, 4).bytes == 4) block = le::get32(head);
  else block = 0;
  // A damaged first block would have the text overwrite it, or written far
  // past the end (up to 2 TiB into the file): the end of the file is the
  // next free block then.
  const uint64_t end = endBlock();
  if (block == 0 || block > end) block = end;
  uint64_t next = block + length / kBlockSize + 1;
  if (next > kMaxBlock) {
    report(EG_WRITE, EDB_WRITE, memoName_, os::OS_NO_SPACE);
    return false;
  }
  le::put32(head, uint32_t(next));
  if (FileStatus st = transferred(rt_.files.writeAt(memo_, 0, head, 4), 4); !st) {
    report(EG_WRITE, EDB_WRITE, memoName_, st.code());
    return false;
  }
  return true;
}

bool DbtArea::getMemo(int i, Value& out) {
  out = Value(std::string());
  if (!valid_ && !readRecord()) return false;
  uint64_t block = blockOf(i);
  if (block == 0) return true;
  std::string text;
  uint64_t length = 0;
  memoLock(false);
  bool ok = scanText(block, &text, length);
  memoUnlock();
  out = Value(std::move(text));
  return ok;
}

bool DbtArea::getValueLength(int i, uint32_t& out) {
  if (i < 1 || size_t(i) > fields_.size() || field(size_t(i)).type != 'M') return DbfArea::getValueLength(i, out);
  out = 0;
  if (!valid_ && !readRecord()) return false;
  uint64_t block = blockOf(i);
  if (block == 0) return true;
  uint64_t length = 0;
  memoLock(false);
  bool ok = scanText(block, nullptr, length);
  memoUnlock();
  out = length > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(length);
  return ok;
}

bool DbtArea::putValue(int i, const Value& v) {
  if (i >= 1 && size_t(i) <= fields_.size() && field(size_t(i)).type == 'M' && !v.isChar()) {
    report(EG_DATATYPE, EDB_DATATYPE, {}, 0, false, true, field(size_t(i)).name);
    return false;
  }
  return DbfArea::putValue(i, v);
}

// Called by the DBF driver's putValue on a positioned record that is marked
// changed; it rewrites the deletion byte afterwards.
bool DbtArea::putMemo(int i, const Value& v) {
  if (memo_ < 0) return DbfArea::putMemo(i, v);
  const std::string& text = v.str();
  if (text.empty()) {
    storeBlock(i, 0);
    return true;
  }
  uint64_t block = blockOf(i);
  memoLock(true);
  bool ok = true;
  // A block past the end of the file holds no text (it reads as empty), and
  // a text written there would grow the file up to the damaged number.
  if (block == 0 || text.size() >= kInPlaceBelow || block >= endBlock()) ok = allocateAtEnd(text.size(), block);
  if (ok) ok = writeText(block, text);
  memoUnlock();
  if (ok) storeBlock(i, block);
  return ok;
}
