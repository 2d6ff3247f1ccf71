#include "storage/journal_recovery.h"

#include <algorithm>
#include <cstring>

#include "core/core_runtime.h"
#include "storage/dbf_format.h"
#include "storage/journal_format.h"

namespace {

// A batch whose spans lie within this many bytes of the table is undone in
// memory with one read and one write; a wider one span by span.
constexpr uint64_t kRangeInMemory = 32u * 1024 * 1024;

struct Span {
  uint64_t pos;
  uint32_t length;
  const uint8_t* bytes;
};

}  // namespace

JournalRecovery::JournalRecovery(CoreRuntime& rt, std::string_view journalName) : rt_(rt), name_(journalName) {}

JournalRecovery::~JournalRecovery() = default;

JournalRecovery::State JournalRecovery::refuse(State s, const std::string& file, int oscode) {
  state_ = s;
  failedFile_ = file;
  error_ = oscode;
  for (Table& t : tables_) t.file.close();
  journal_.close();
  return s;
}

void JournalRecovery::dropJournal() {
  journal_.close();
  rt_.files.erase(name_);
  rt_.files.syncDirectoryOf(name_);
}

JournalRecovery::State JournalRecovery::inspect() {
  tables_.clear();
  batches_.clear();
  if (!rt_.files.exists(name_)) return state_ = State::Nothing;
  int h = rt_.files.open(name_, FO_READWRITE | FO_EXCLUSIVE);
  if (h < 0) {
    int code = rt_.files.error();
    // Another run of the program is still at its pass.
    if (code == OS_SHARING_VIOLATION || code == OS_ACCESS_DENIED) return refuse(State::Held, name_, code);
    return refuse(State::Failed, name_, code);
  }
  journal_ = FileHandle(rt_.files, h);
  journalSize_ = rt_.files.size(h);
  if (!readFrames() || batches_.empty()) {
    // Nothing of a table was written under this journal.
    dropJournal();
    return state_ = State::Nothing;
  }
  for (const Batch& b : batches_) tables_[size_t(b.table)].changed = true;
  for (Table& t : tables_) {
    if (!t.changed) continue;
    int th = rt_.files.open(t.name, FO_READWRITE | FO_EXCLUSIVE);
    if (th < 0) {
      int code = rt_.files.error();
      if (code == OS_SHARING_VIOLATION || code == OS_ACCESS_DENIED) return refuse(State::Held, t.name, code);
      if (code == OS_NOT_FOUND || code == OS_PATH_NOT_FOUND) return refuse(State::Changed, t.name, code);
      return refuse(State::Failed, t.name, code);
    }
    t.file = FileHandle(rt_.files, th);
    uint8_t head[dbf::kHeaderSize];
    if (rt_.files.size(th) != int64_t(t.size) ||
        rt_.files.readAt(th, 0, head, sizeof head) != int64_t(sizeof head) ||
        le::get16(head + 8) != t.headerLength || le::get16(head + 10) != t.recordLength)
      return refuse(State::Changed, t.name);
  }
  std::vector<uint8_t> payload;
  for (const Batch& b : batches_) {
    if (!checkSpans(b, payload)) return refuse(State::Changed, tables_[size_t(b.table)].name);
  }
  return state_ = State::Ready;
}

// Reads the header and the frames up to the first one that is not whole and
// this journal's. False when the header itself is not.
bool JournalRecovery::readFrames() {
  const int h = journal_.get();
  uint8_t head[journal::kHeaderSize];
  if (journalSize_ < int64_t(sizeof head) || rt_.files.readAt(h, 0, head, sizeof head) != int64_t(sizeof head))
    return false;
  if (std::memcmp(head, journal::kMagic, sizeof journal::kMagic) != 0 ||
      le::get32(head + 8) != journal::kVersion || journal::getU64(head + 24) != journal::checksum(head, 24))
    return false;
  const uint64_t nonce = journal::getU64(head + 16);
  std::vector<uint8_t> frame;
  int64_t pos = int64_t(journal::kHeaderSize);
  for (;;) {
    if (pos + int64_t(journal::kFrameHead + journal::kFrameTail) > journalSize_) break;
    frame.resize(journal::kFrameHead);
    if (rt_.files.readAt(h, pos, frame.data(), int64_t(journal::kFrameHead)) != int64_t(journal::kFrameHead)) break;
    const uint32_t length = le::get32(frame.data());
    const uint8_t kind = frame[4];
    if (journal::getU64(frame.data() + 8) != nonce) break;
    const int64_t whole = int64_t(journal::kFrameHead) + length + int64_t(journal::kFrameTail);
    if (pos + whole > journalSize_) break;
    frame.resize(size_t(whole));
    const int64_t rest = whole - int64_t(journal::kFrameHead);
    if (rt_.files.readAt(h, pos + int64_t(journal::kFrameHead), frame.data() + journal::kFrameHead, rest) != rest)
      break;
    if (journal::getU64(frame.data() + journal::kFrameHead + length) !=
        journal::checksum(frame.data(), journal::kFrameHead + length))
      break;
    const uint8_t* p = frame.data() + journal::kFrameHead;
    if (kind == journal::kTable) {
      if (length < journal::kTablePayload) break;
      const size_t nameLength = le::get16(p + 16);
      if (le::get16(p) != tables_.size() || journal::kTablePayload + nameLength != length) break;
      Table t;
      t.headerLength = le::get16(p + 2);
      t.recordLength = le::get16(p + 4);
      t.size = journal::getU64(p + 8);
      t.name.assign(reinterpret_cast<const char*>(p + journal::kTablePayload), nameLength);
      if (t.recordLength == 0) break;
      tables_.push_back(std::move(t));
    } else if (kind == journal::kBatch) {
      if (length < journal::kBatchPayload) break;
      const int table = le::get16(p);
      if (size_t(table) >= tables_.size()) break;
      batches_.push_back({pos + int64_t(journal::kFrameHead), length, table});
    } else {
      break;
    }
    pos += whole;
  }
  return true;
}

// Reads a batch's payload and checks that its spans fill it exactly and lie
// within the table's records.
bool JournalRecovery::checkSpans(const Batch& b, std::vector<uint8_t>& payload) {
  payload.resize(b.payloadLength);
  if (rt_.files.readAt(journal_.get(), b.payloadAt, payload.data(), b.payloadLength) != int64_t(b.payloadLength))
    return false;
  const Table& t = tables_[size_t(b.table)];
  const uint32_t count = le::get32(payload.data() + 4);
  size_t at = journal::kBatchPayload;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + journal::kSpanHead > payload.size()) return false;
    const uint8_t* s = payload.data() + at;
    const uint32_t recno = le::get32(s);
    const uint32_t offset = le::get16(s + 4), length = le::get16(s + 6);
    if (recno == 0 || length == 0 || offset + length > t.recordLength) return false;
    const uint64_t end = t.headerLength + uint64_t(recno) * t.recordLength;
    if (end > t.size) return false;
    at += journal::kSpanHead + length;
  }
  return at == payload.size();
}

JournalRecovery::State JournalRecovery::apply() {
  if (state_ != State::Ready) return state_;
  std::vector<uint8_t> payload;
  for (size_t i = batches_.size(); i-- > 0;) {
    const Batch& b = batches_[i];
    payload.resize(b.payloadLength);
    if (rt_.files.readAt(journal_.get(), b.payloadAt, payload.data(), b.payloadLength) != int64_t(b.payloadLength))
      return refuse(State::Failed, name_, rt_.files.error());
    if (!undo(b, payload)) return refuse(State::Failed, tables_[size_t(b.table)].name, rt_.files.error());
  }
  for (Table& t : tables_) {
    if (!t.file.ok()) continue;
    if (!rt_.files.commit(t.file.get())) return refuse(State::Failed, t.name, rt_.files.error());
    t.file.close();
  }
  dropJournal();
  return state_ = State::Done;
}

// Writes back one batch's bytes, its spans in reverse order.
bool JournalRecovery::undo(const Batch& b, std::vector<uint8_t>& payload) {
  const Table& t = tables_[size_t(b.table)];
  const int h = t.file.get();
  std::vector<Span> spans;
  const uint32_t count = le::get32(payload.data() + 4);
  spans.reserve(count);
  uint64_t low = UINT64_MAX, high = 0;
  size_t at = journal::kBatchPayload;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* s = payload.data() + at;
    const uint32_t recno = le::get32(s);
    const uint32_t length = le::get16(s + 6);
    const uint64_t pos = t.headerLength + uint64_t(recno - 1) * t.recordLength + le::get16(s + 4);
    spans.push_back({pos, length, s + journal::kSpanHead});
    low = std::min(low, pos);
    high = std::max(high, pos + length);
    at += journal::kSpanHead + length;
  }
  if (spans.empty()) return true;
  undone_ += spans.size();
  if (high - low <= kRangeInMemory) {
    std::vector<uint8_t> range(size_t(high - low));
    const int64_t n = int64_t(range.size());
    if (rt_.files.readAt(h, int64_t(low), range.data(), n) != n) return false;
    for (size_t i = spans.size(); i-- > 0;)
      std::memcpy(range.data() + (spans[i].pos - low), spans[i].bytes, spans[i].length);
    return rt_.files.writeAt(h, int64_t(low), range.data(), n) == n;
  }
  for (size_t i = spans.size(); i-- > 0;) {
    if (rt_.files.writeAt(h, int64_t(spans[i].pos), spans[i].bytes, spans[i].length) != int64_t(spans[i].length))
      return false;
  }
  return true;
}

std::vector<std::string> JournalRecovery::tableNames() const {
  std::vector<std::string> names;
  for (const Table& t : tables_)
    if (t.changed) names.push_back(t.name);
  return names;
}
