#include "storage/rollback_journal.h"

#include <cassert>
#include <algorithm>
#include <cstring>

#include "core/core_runtime.h"
#include "storage/dbf_area.h"
#include "storage/dbf_format.h"
#include "storage/journal_format.h"

namespace {

// A fresh nonce per journal: frames of an older journal whose bytes the new
// file may happen to reuse on disk never pass for this one's.
uint64_t freshNonce(os::Entropy& entropy) {
  const uint64_t n = entropy.random();
  return n ? n : 1;
}

// A frame head for `kind` with room reserved for `payload` bytes.
void frameHead(std::vector<uint8_t>& f, uint8_t kind, uint64_t nonce) {
  f.assign(journal::kFrameHead, 0);
  f[4] = kind;
  le::put64(f.data() + 8, nonce);
}

// A temporary journal left by a run that stopped while creating its journal
// may go: it never had a table under it. It is known for one only when it
// is empty (stopped before its header) or its header is a journal's;
// anything else under that name is not ours to delete.
bool leftoverOfOurs(Files& files, const std::string& temp) {
  os::EntryKind kind;
  if (!files.kindOf(temp, kind) || kind != os::EntryKind::File) return false;
  FileHandle f(files, files.open(temp, FO_READ | FO_EXCLUSIVE));
  if (!f.ok()) return false;
  const os::IoResult size = files.size(f.get());
  uint8_t head[journal::kHeaderSize];
  if (size.error) return false;
  if (size.bytes == 0) return true;
  return size.bytes >= int64_t(sizeof head) &&
         files.readAt(f.get(), 0, head, sizeof head).bytes == int64_t(sizeof head) && journal::headerIsOurs(head);
}

}  // namespace

std::string RollbackJournal::temporaryName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  std::string base(dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
                       ? name.substr(0, dot)
                       : name);
  return base + ".jrt";
}

std::shared_ptr<RollbackJournal> RollbackJournal::create(CoreRuntime& rt, std::string_view name, int& oscode,
                                                         std::string* failedFile) {
  Files& files = rt.files;
  const std::string journalName(name), temp = temporaryName(name);
  auto refuse = [&](int code, const std::string& file) {
    oscode = code ? code : os::OS_GENERAL;
    if (failedFile) *failedFile = file;
    return std::shared_ptr<RollbackJournal>();
  };
  oscode = 0;
  // Whatever stands under the journal's name is an earlier pass's journal,
  // or not ours: it is never replaced.
  os::EntryKind kind;
  if (FileStatus st = files.kindOf(journalName, kind); !st) return refuse(st.code(), journalName);
  if (kind != os::EntryKind::Missing) return refuse(os::OS_FILE_EXISTS, journalName);

  Opened made = files.createNew(temp);
  if (made.code == os::OS_FILE_EXISTS && leftoverOfOurs(files, temp) && files.erase(temp)) made = files.createNew(temp);
  if (!made) return refuse(made.code, temp);
  const int h = made.handle;
  const uint64_t nonce = freshNonce(rt.entropy);
  uint8_t head[journal::kHeaderSize];
  journal::putHeader(head, journal::kOpen, nonce);
  FileStatus st = transferred(files.writeAt(h, 0, head, sizeof head), sizeof head);
  if (st) st = files.commit(h);
  // Closed before the rename: Windows renames no file that is open.
  if (FileStatus closed = files.close(h); st) st = closed;
  if (!st) {
    files.erase(temp);
    return refuse(st.code(), temp);
  }
  // A rename replaces what has the new name: a journal that appeared
  // meanwhile (another run of the program) must stay.
  if (!files.kindOf(journalName, kind) || kind != os::EntryKind::Missing) {
    files.erase(temp);
    return refuse(os::OS_FILE_EXISTS, journalName);
  }
  if (st = files.rename(temp, journalName); !st) {
    files.erase(temp);
    return refuse(st.code(), journalName);
  }
  // Until the directory is synced a power cut may lose the name; a pass
  // must not begin before the journal is sure to be found. A journal left
  // here has no table frame: the next run removes it.
  if (st = files.syncDirectoryOf(journalName); !st) return refuse(st.code(), journalName);
  const Opened opened = files.open(journalName, FO_READWRITE | FO_EXCLUSIVE);
  if (!opened) return refuse(opened.code, journalName);
  FileHandle file(files, opened);
  uint8_t check[journal::kHeaderSize];
  if (files.readAt(file.get(), 0, check, sizeof check).bytes != int64_t(sizeof check) ||
      std::memcmp(check, head, sizeof head) != 0)
    return refuse(os::OS_FILE_EXISTS, journalName);
  return std::shared_ptr<RollbackJournal>(new RollbackJournal(rt, std::move(file), journalName, nonce));
}

RollbackJournal::RollbackJournal(CoreRuntime& rt, FileHandle file, std::string name, uint64_t nonce)
    : rt_(rt), file_(std::move(file)), name_(std::move(name)), nonce_(nonce), end_(int64_t(journal::kHeaderSize)) {}

RollbackJournal::~RollbackJournal() = default;

bool RollbackJournal::fail(int oscode) {
  failed_ = true;
  error_ = oscode ? oscode : os::OS_GENERAL;
  return false;
}

bool RollbackJournal::write(const uint8_t* bytes, size_t n) {
  if (FileStatus st = transferred(rt_.files.writeAt(file_.get(), end_, bytes, int64_t(n)), int64_t(n)); !st)
    return fail(st.code());
  end_ += int64_t(n);
  return true;
}

bool RollbackJournal::append(std::vector<uint8_t>& frame) {
  assert(frame.size() >= journal::kFrameHead);  // frameHead() made it
  const size_t payload = frame.size() - journal::kFrameHead;
  le::put32(frame.data(), uint32_t(payload));
  frame.resize(frame.size() + journal::kFrameTail);
  le::put64(frame.data() + journal::kFrameHead + payload,
                  journal::checksum(frame.data(), journal::kFrameHead + payload));
  return write(frame.data(), frame.size());
}

bool RollbackJournal::attach(DbfArea& table) {
  if (failed_ || !file_.ok()) return false;
  if (!table.isOpen() || table.isShared() || table.isReadOnly()) return fail(os::OS_ACCESS_DENIED);
  // The journal names a table the way the next run will look for it: a
  // bare name in the current directory, converted like every file name.
  const std::string name = rt_.files.convert(table.fileName());
  if (name.empty() || name.find('/') != std::string::npos || name.size() > 255) return fail(os::OS_ACCESS_DENIED);
  const int number = int(tables_.size());
  if (!writeTableFrame(table, name, number)) return false;
  if (FileStatus st = rt_.files.commit(file_.get()); !st) return fail(st.code());
  tables_.emplace_back();
  startBatch(tables_.back(), number);
  return table.attachJournal(shared_from_this(), number);
}

// The table frame, written in pieces: a table of millions of records has a
// checksum each, read and written a megabyte at a time.
bool RollbackJournal::writeTableFrame(DbfArea& table, const std::string& name, int number) {
  Files& files = rt_.files;
  const int h = table.dataHandle();
  const os::IoResult sized = files.size(h);
  if (sized.error) return fail(sized.error);
  const int64_t size = sized.bytes;
  const uint32_t hdr = table.headerLength(), rec = table.recordLength();
  if (rec == 0 || hdr < dbf::kHeaderSize || uint64_t(size) < hdr) return fail(os::OS_GENERAL);
  const uint64_t records = (uint64_t(size) - hdr) / rec;
  const uint64_t payload = journal::kTablePayload + name.size() + 8 * records;
  if (records > UINT32_MAX || payload > UINT32_MAX) return fail(os::OS_GENERAL);

  std::vector<uint8_t> head(hdr);
  if (os::IoResult r = files.readAt(h, 0, head.data(), hdr); r.bytes != int64_t(hdr)) return fail(r.error);
  const uint64_t tailAt = hdr + records * rec;
  std::vector<uint8_t> tail(size_t(uint64_t(size) - tailAt));
  if (os::IoResult r = files.readAt(h, int64_t(tailAt), tail.data(), int64_t(tail.size()));
      r.bytes != int64_t(tail.size()))
    return fail(r.error);

  std::vector<uint8_t> f;
  frameHead(f, journal::kTable, nonce_);
  le::put32(f.data(), uint32_t(payload));
  f.resize(journal::kFrameHead + journal::kTablePayload + name.size(), 0);
  uint8_t* p = f.data() + journal::kFrameHead;
  le::put16(p, uint16_t(number));
  le::put16(p + 2, uint16_t(hdr));
  le::put16(p + 4, uint16_t(rec));
  p[6] = head[0];
  le::put64(p + 8, uint64_t(size));
  le::put32(p + 16, le::get32(head.data() + 4));
  le::put32(p + 20, uint32_t(records));
  le::put64(p + 24, journal::checksum(head.data(), head.size()));
  le::put64(p + 32, journal::checksum(tail.data(), tail.size()));
  le::put16(p + 40, uint16_t(name.size()));
  std::memcpy(p + journal::kTablePayload, name.data(), name.size());
  journal::Checksum sum(journal::kFrameHead + payload);
  sum.add(f.data(), f.size());
  if (!write(f.data(), f.size())) return false;

  const uint32_t per =
      std::max<uint32_t>(1, uint32_t(std::min<uint64_t>(records, (1u << 20) / rec)));
  std::vector<uint8_t> bytes(size_t(per) * rec), sums(size_t(per) * 8);
  for (uint64_t first = 0; first < records; first += per) {
    const uint32_t n = uint32_t(std::min<uint64_t>(per, records - first));
    const int64_t want = int64_t(n) * rec;
    if (os::IoResult r = files.readAt(h, int64_t(hdr + first * rec), bytes.data(), want); r.bytes != want)
      return fail(r.error);
    for (uint32_t i = 0; i < n; ++i)
      le::put64(sums.data() + 8 * size_t(i), journal::checksum(bytes.data() + size_t(i) * rec, rec));
    sum.add(sums.data(), size_t(n) * 8);
    if (!write(sums.data(), size_t(n) * 8)) return false;
  }
  uint8_t check[journal::kFrameTail];
  le::put64(check, sum.value());
  return write(check, sizeof check);
}

void RollbackJournal::startBatch(Table& t, int table) {
  frameHead(t.pending, journal::kBatch, nonce_);
  t.pending.resize(journal::kFrameHead + journal::kBatchPayload, 0);
  le::put16(t.pending.data() + journal::kFrameHead, uint16_t(table));
  t.spans = 0;
}

void RollbackJournal::noteChange(int table, uint32_t recno, uint32_t offset, uint32_t length, const uint8_t* before,
                                 const uint8_t* after) {
  if (table < 0 || size_t(table) >= tables_.size()) return;
  std::vector<uint8_t>& b = tables_[size_t(table)].pending;
  size_t at = b.size();
  b.resize(at + journal::kSpanHead + 2 * size_t(length));
  uint8_t* p = b.data() + at;
  le::put32(p, recno);
  le::put16(p + 4, uint16_t(offset));
  le::put16(p + 6, uint16_t(length));
  std::memcpy(p + journal::kSpanHead, before, length);
  std::memcpy(p + journal::kSpanHead + length, after, length);
  ++tables_[size_t(table)].spans;
}

bool RollbackJournal::commitBatch(int table) {
  if (failed_ || !file_.ok() || table < 0 || size_t(table) >= tables_.size()) return false;
  Table& t = tables_[size_t(table)];
  if (t.spans == 0) return true;
  le::put32(t.pending.data() + journal::kFrameHead + 4, t.spans);
  if (!append(t.pending)) return false;
  if (FileStatus st = rt_.files.commit(file_.get()); !st) return fail(st.code());
  ++batches_;
  startBatch(t, table);
  return true;
}

void RollbackJournal::tableClosed(int table, bool durable) {
  if (table < 0 || size_t(table) >= tables_.size()) return;
  Table& t = tables_[size_t(table)];
  t.closed = true;
  t.durable = durable && t.spans == 0;
  // The pending spans of a table that could not write them are of no use
  // any more; the memory goes.
  std::vector<uint8_t>().swap(t.pending);
}

bool RollbackJournal::complete() const {
  if (failed_) return false;
  for (const Table& t : tables_)
    if (!t.closed || !t.durable) return false;
  return true;
}

bool RollbackJournal::finish() {
  if (!file_.ok()) return false;
  // A table that did not reach the disk whole keeps the journal open: the
  // next run undoes the pass.
  if (!complete()) {
    if (!failed_) error_ = os::OS_GENERAL;
    return false;
  }
  uint8_t head[journal::kHeaderSize];
  journal::putHeader(head, journal::kCommitted, nonce_);
  // Failing, the commit may be tried again: the pass stays complete.
  FileStatus st = transferred(rt_.files.writeAt(file_.get(), 0, head, sizeof head), sizeof head);
  if (st) st = rt_.files.commit(file_.get());
  if (!st) {
    error_ = st.code();
    return false;
  }
  // The commit is on the disk: nothing of what follows can undo the pass
  // any more. A failed close has lost nothing (the data was synced); a
  // delete refused (another run looking at the journal, a program holding
  // it for a moment) or a directory not synced leaves a committed journal,
  // which the next run removes. Missing, it was removed by another run.
  file_.close();
  st = rt_.files.erase(name_);
  if (st || st.code() == os::OS_NOT_FOUND) st = rt_.files.syncDirectoryOf(name_);
  removed_ = st.ok();
  if (!removed_) error_ = st.code();
  return true;
}
