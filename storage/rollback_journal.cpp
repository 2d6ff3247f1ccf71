#include "storage/rollback_journal.h"

#include <chrono>
#include <cstring>
#include <random>

#include "core/core_runtime.h"
#include "storage/dbf_area.h"
#include "storage/journal_format.h"

namespace {

// A fresh nonce per journal: frames of an older journal whose bytes the new
// file may happen to reuse on disk never pass for this one's.
uint64_t freshNonce() {
  std::random_device rd;
  uint64_t n = (uint64_t(rd()) << 32) ^ rd();
  n ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
  return n ? n : 1;
}

// A frame head for `kind` with room reserved for `payload` bytes.
void frameHead(std::vector<uint8_t>& f, uint8_t kind, uint64_t nonce) {
  f.assign(journal::kFrameHead, 0);
  f[4] = kind;
  journal::putU64(f.data() + 8, nonce);
}

}  // namespace

std::shared_ptr<RollbackJournal> RollbackJournal::create(CoreRuntime& rt, std::string_view name, int& oscode) {
  oscode = 0;
  int h = rt.files.createNew(name);
  if (h < 0) {
    oscode = rt.files.error();
    return nullptr;
  }
  uint64_t nonce = freshNonce();
  uint8_t head[journal::kHeaderSize] = {};
  std::memcpy(head, journal::kMagic, sizeof journal::kMagic);
  le::put32(head + 8, journal::kVersion);
  journal::putU64(head + 16, nonce);
  journal::putU64(head + 24, journal::checksum(head, 24));
  bool ok = rt.files.writeAt(h, 0, head, sizeof head) == int64_t(sizeof head) && rt.files.commit(h) &&
            rt.files.syncDirectoryOf(name);
  if (!ok) {
    oscode = rt.files.error();
    rt.files.close(h);
    rt.files.erase(name);
    return nullptr;
  }
  return std::shared_ptr<RollbackJournal>(new RollbackJournal(rt, h, std::string(name), nonce));
}

RollbackJournal::RollbackJournal(CoreRuntime& rt, int handle, std::string name, uint64_t nonce)
    : rt_(rt), handle_(handle), name_(std::move(name)), nonce_(nonce), end_(int64_t(journal::kHeaderSize)) {}

RollbackJournal::~RollbackJournal() {
  if (handle_ >= 0) rt_.files.close(handle_);
}

bool RollbackJournal::fail(int oscode) {
  failed_ = true;
  error_ = oscode ? oscode : OS_GENERAL;
  return false;
}

bool RollbackJournal::append(std::vector<uint8_t>& frame) {
  const size_t payload = frame.size() - journal::kFrameHead;
  le::put32(frame.data(), uint32_t(payload));
  frame.resize(frame.size() + journal::kFrameTail);
  journal::putU64(frame.data() + journal::kFrameHead + payload,
                  journal::checksum(frame.data(), journal::kFrameHead + payload));
  int64_t n = int64_t(frame.size());
  if (rt_.files.writeAt(handle_, end_, frame.data(), n) != n) return fail(rt_.files.error());
  end_ += n;
  return true;
}

bool RollbackJournal::attach(DbfArea& table) {
  if (failed_ || handle_ < 0) return false;
  if (!table.isOpen() || table.isShared() || table.isReadOnly()) return fail(OS_ACCESS_DENIED);
  int64_t size = rt_.files.size(table.dataHandle());
  if (size < 0) return fail(rt_.files.error());
  const int number = int(tables_.size());
  const std::string& name = table.fileName();
  std::vector<uint8_t> f;
  frameHead(f, journal::kTable, nonce_);
  f.resize(journal::kFrameHead + journal::kTablePayload + name.size(), 0);
  uint8_t* p = f.data() + journal::kFrameHead;
  le::put16(p, uint16_t(number));
  le::put16(p + 2, table.headerLength());
  le::put16(p + 4, table.recordLength());
  journal::putU64(p + 8, uint64_t(size));
  le::put16(p + 16, uint16_t(name.size()));
  std::memcpy(p + journal::kTablePayload, name.data(), name.size());
  if (!append(f)) return false;
  tables_.emplace_back();
  startBatch(tables_.back(), number);
  return table.attachJournal(shared_from_this(), number);
}

void RollbackJournal::startBatch(Table& t, int table) {
  frameHead(t.pending, journal::kBatch, nonce_);
  t.pending.resize(journal::kFrameHead + journal::kBatchPayload, 0);
  le::put16(t.pending.data() + journal::kFrameHead, uint16_t(table));
  t.spans = 0;
}

void RollbackJournal::noteChange(int table, uint32_t recno, uint32_t offset, uint32_t length, const uint8_t* before) {
  if (table < 0 || size_t(table) >= tables_.size()) return;
  std::vector<uint8_t>& b = tables_[size_t(table)].pending;
  size_t at = b.size();
  b.resize(at + journal::kSpanHead + length);
  uint8_t* p = b.data() + at;
  le::put32(p, recno);
  le::put16(p + 4, uint16_t(offset));
  le::put16(p + 6, uint16_t(length));
  std::memcpy(p + journal::kSpanHead, before, length);
  ++tables_[size_t(table)].spans;
}

bool RollbackJournal::commitBatch(int table) {
  if (failed_ || handle_ < 0 || table < 0 || size_t(table) >= tables_.size()) return false;
  Table& t = tables_[size_t(table)];
  if (t.spans == 0) return true;
  le::put32(t.pending.data() + journal::kFrameHead + 4, t.spans);
  if (!append(t.pending)) return false;
  if (!rt_.files.commit(handle_)) return fail(rt_.files.error());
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
  if (handle_ < 0) return false;
  if (!complete()) {
    if (!failed_) error_ = OS_GENERAL;
    return false;
  }
  rt_.files.close(handle_);
  handle_ = -1;
  if (!rt_.files.erase(name_) || !rt_.files.syncDirectoryOf(name_)) return fail(rt_.files.error());
  return true;
}
