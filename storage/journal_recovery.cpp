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
// The pages a kill or a power cut keeps or loses as a whole.
constexpr uint64_t kPage = 4096;
// Larger than any journal a pass writes (its frames' lengths are 32-bit and
// there are two tables): anything larger is no journal of ours.
constexpr int64_t kMostJournal = int64_t(16) << 30;

}  // namespace

JournalRecovery::JournalRecovery(CoreRuntime& rt, std::string_view journalName, std::vector<std::string> tables)
    : rt_(rt), name_(journalName), allowed_(std::move(tables)) {}

JournalRecovery::~JournalRecovery() = default;

JournalRecovery::State JournalRecovery::refuse(State s, const std::string& file, int oscode) {
  state_ = s;
  failedFile_ = file;
  error_ = oscode;
  for (Table& t : tables_) t.file.close();
  journal_.close();
  return s;
}

JournalRecovery::State JournalRecovery::damaged(Damage d) {
  damage_ = d;
  return refuse(State::Damaged, name_);
}

// Deletes the journal, which is ours and means nothing (any more). False
// (error_ set) when it stays; gone already (another run removed it) is
// fine. A directory that cannot be synced may bring the journal back after
// a power cut, in a state that means nothing again.
bool JournalRecovery::dropJournal() {
  journal_.close();
  if (FileStatus st = rt_.files.erase(name_); !st && st.code() != os::OS_NOT_FOUND) {
    error_ = st.code();
    failedFile_ = name_;
    return false;
  }
  rt_.files.syncDirectoryOf(name_);
  return true;
}

JournalRecovery::State JournalRecovery::inspect() {
  tables_.clear();
  batches_.clear();
  changes_.clear();
  bytes_.clear();
  damage_ = Damage::None;
  Files& files = rt_.files;
  os::EntryKind kind;
  if (FileStatus st = files.kindOf(name_, kind); !st) return refuse(State::Failed, name_, st.code());
  if (kind == os::EntryKind::Missing) return state_ = State::Nothing;
  if (kind != os::EntryKind::File) return damaged(Damage::NotAFile);
  const Opened opened = files.open(name_, FO_READ | FO_EXCLUSIVE);
  if (!opened) {
    const int code = opened.code;
    // Another run of the program is still at its pass.
    if (code == os::OS_SHARING_VIOLATION) return refuse(State::Held, name_, code);
    if (code == os::OS_ACCESS_DENIED) return refuse(State::Denied, name_, code);
    if (code == os::OS_NOT_FOUND) return state_ = State::Nothing;
    return refuse(State::Failed, name_, code);
  }
  journal_ = FileHandle(files, opened);
  const os::IoResult sized = files.size(opened.handle);
  if (sized.error) return refuse(State::Failed, name_, sized.error);
  const int64_t size = sized.bytes;
  if (size > kMostJournal) return damaged(Damage::NotOurs);
  bytes_.resize(size_t(size));
  if (os::IoResult r = files.readAt(opened.handle, 0, bytes_.data(), size); r.bytes != size)
    return refuse(State::Failed, name_, shortfallCode(r));

  // The header was synced before the journal got its name, and is only
  // ever rewritten in place: one that is not whole and ours is damage.
  const uint8_t* head = bytes_.data();
  if (bytes_.size() < journal::kHeaderSize || std::memcmp(head, journal::kMagic, sizeof journal::kMagic) != 0)
    return damaged(Damage::NotOurs);
  if (le::get32(head + 8) != journal::kVersion) return damaged(Damage::OtherVersion);
  if (!journal::headerIsOurs(head)) return damaged(Damage::NotOurs);
  const uint32_t stateWord = le::get32(head + 12);
  if (stateWord == journal::kCommitted) {
    // The pass ended; only the delete was not done.
    if (!dropJournal()) return refuse(State::Failed, name_, error_);
    return state_ = State::Nothing;
  }
  if (stateWord != journal::kOpen) return damaged(Damage::NotOurs);
  nonce_ = le::get64(head + 16);
  if (!readFrames()) return damaged(damage_ == Damage::None ? Damage::Frames : damage_);
  if (tables_.empty()) {
    if (!dropJournal()) return refuse(State::Failed, name_, error_);
    return state_ = State::Nothing;
  }
  for (const Batch& b : batches_) tables_[size_t(b.table)].changed = true;

  // Every table first, so that one held elsewhere is told before anything
  // else is looked at.
  for (Table& t : tables_) {
    const Opened table = files.open(t.name, FO_READWRITE | FO_EXCLUSIVE);
    if (table) {
      t.file = FileHandle(files, table);
      continue;
    }
    const int code = table.code;
    if (code == os::OS_SHARING_VIOLATION) return refuse(State::Held, t.name, code);
    if (code == os::OS_ACCESS_DENIED) return refuse(State::Denied, t.name, code);
    if (code != os::OS_NOT_FOUND && code != os::OS_PATH_NOT_FOUND) return refuse(State::Failed, t.name, code);
    changes_.push_back({t.name, Change::Kind::Missing, 0});
  }
  for (uint32_t i = 0; i < tables_.size(); ++i) {
    Table& t = tables_[i];
    if (!t.file.ok()) continue;
    if (FileStatus st = verify(t, i); !st) return refuse(State::Failed, t.name, st.code());
  }
  if (!changes_.empty()) return refuse(State::Changed, changes_.front().name);
  if (batches_.empty()) {
    // Cut off before its first batch: no table byte changed.
    for (Table& t : tables_) t.file.close();
    if (!dropJournal()) return refuse(State::Failed, name_, error_);
    return state_ = State::Nothing;
  }
  return state_ = State::Ready;
}

bool JournalRecovery::validFrame(size_t pos, size_t& whole) const {
  const size_t size = bytes_.size();
  if (pos > size || size - pos < journal::kFrameHead + journal::kFrameTail) return false;
  const uint8_t* f = bytes_.data() + pos;
  if (le::get64(f + 8) != nonce_) return false;
  const uint64_t length = le::get32(f);
  if (length > size - pos - journal::kFrameHead - journal::kFrameTail) return false;
  whole = journal::kFrameHead + size_t(length) + journal::kFrameTail;
  return le::get64(f + journal::kFrameHead + length) == journal::checksum(f, journal::kFrameHead + length);
}

// Reads the frames. A frame that is not valid ends the journal when no
// valid frame follows it anywhere (the last write, torn); otherwise, and for
// a valid frame that makes no sense, the journal is damaged: false.
bool JournalRecovery::readFrames() {
  size_t pos = journal::kHeaderSize;
  while (pos < bytes_.size()) {
    size_t whole = 0;
    if (!validFrame(pos, whole)) {
      for (size_t q = pos + 1; q + journal::kFrameHead + journal::kFrameTail <= bytes_.size(); ++q)
        if (validFrame(q, whole)) return false;
      return true;
    }
    const uint8_t* f = bytes_.data() + pos;
    const uint32_t length = le::get32(f);
    const uint8_t* p = f + journal::kFrameHead;
    if (f[4] == journal::kTable) {
      if (!readTable(p, length)) return false;
      tables_.back().sumsAt = pos + journal::kFrameHead + journal::kTablePayload + tables_.back().name.size();
    } else if (f[4] != journal::kBatch || !readBatch(p, length)) {
      return false;
    }
    pos += whole;
  }
  return true;
}

bool JournalRecovery::readTable(const uint8_t* p, uint32_t length) {
  if (length < journal::kTablePayload || le::get16(p) != tables_.size()) return false;
  Table t;
  t.headerLength = le::get16(p + 2);
  t.recordLength = le::get16(p + 4);
  t.size = le::get64(p + 8);
  t.records = le::get32(p + 20);
  t.headerSum = le::get64(p + 24);
  t.tailSum = le::get64(p + 32);
  const size_t nameLength = le::get16(p + 40);
  if (t.recordLength == 0 || t.headerLength < dbf::kHeaderSize ||
      uint64_t(length) != journal::kTablePayload + nameLength + 8 * uint64_t(t.records))
    return false;
  const uint64_t end = t.headerLength + uint64_t(t.records) * t.recordLength;
  if (end > t.size || t.size - end >= t.recordLength) return false;
  t.name.assign(reinterpret_cast<const char*>(p + journal::kTablePayload), nameLength);
  if (!allowed(t.name)) {
    damage_ = Damage::Names;
    return false;
  }
  tables_.push_back(std::move(t));
  return true;
}

// Only the tables the job changes, by a bare name as the file-name settings
// make it, each once: a journal that names another file, or a path, is not
// one the job wrote, whatever its checksums say.
bool JournalRecovery::allowed(const std::string& name) const {
  const std::string conv = rt_.files.convert(name);
  if (conv.empty() || conv.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  for (const Table& t : tables_)
    if (rt_.files.convert(t.name) == conv) return false;
  for (const std::string& a : allowed_)
    if (rt_.files.convert(a) == conv) return true;
  return false;
}

bool JournalRecovery::readBatch(const uint8_t* p, uint32_t length) {
  if (length < journal::kBatchPayload) return false;
  Batch b;
  b.table = le::get16(p);
  if (size_t(b.table) >= tables_.size()) return false;
  const Table& t = tables_[size_t(b.table)];
  const uint32_t count = le::get32(p + 4);
  if (count == 0 || count > length / journal::kSpanHead) return false;
  b.spans.reserve(count);
  const uint32_t number = uint32_t(batches_.size());
  size_t at = journal::kBatchPayload;
  for (uint32_t i = 0; i < count; ++i) {
    if (length - at < journal::kSpanHead) return false;
    const uint8_t* s = p + at;
    Span span{le::get32(s), le::get16(s + 4), le::get16(s + 6), s + journal::kSpanHead, number};
    if (span.recno == 0 || span.recno > t.records || span.length == 0 ||
        span.offset + span.length > t.recordLength || length - at - journal::kSpanHead < 2 * size_t(span.length))
      return false;
    b.spans.push_back(span);
    at += journal::kSpanHead + 2 * size_t(span.length);
  }
  if (at != length) return false;
  batches_.push_back(std::move(b));
  return true;
}

// Checks a table against its frame and the batches: its size, header and
// tail as they were, and every record in a state the pass can have left it
// in, and undone, what it was before the pass. Records that are not go into
// changes_. A failure only when the table cannot be read.
FileStatus JournalRecovery::verify(Table& t, uint32_t number) {
  Files& files = rt_.files;
  const int h = t.file.get();
  const uint32_t rec = t.recordLength;
  auto layoutChanged = [&] {
    changes_.push_back({t.name, Change::Kind::Layout, 0});
    return FileStatus();
  };
  const os::IoResult size = files.size(h);
  if (size.error) return size.error;
  if (uint64_t(size.bytes) != t.size) return layoutChanged();
  std::vector<uint8_t> bytes(t.headerLength);
  if (os::IoResult r = files.readAt(h, 0, bytes.data(), int64_t(bytes.size())); r.bytes != int64_t(bytes.size()))
    return shortfallCode(r);
  if (journal::checksum(bytes.data(), bytes.size()) != t.headerSum) return layoutChanged();
  const uint64_t tailAt = t.headerLength + uint64_t(t.records) * rec;
  bytes.resize(size_t(t.size - tailAt));
  if (os::IoResult r = files.readAt(h, int64_t(tailAt), bytes.data(), int64_t(bytes.size()));
      r.bytes != int64_t(bytes.size()))
    return shortfallCode(r);
  if (journal::checksum(bytes.data(), bytes.size()) != t.tailSum) return layoutChanged();

  // The table's spans by record, in the order they were made.
  std::vector<const Span*> spans;
  for (const Batch& b : batches_)
    if (uint32_t(b.table) == number)
      for (const Span& s : b.spans) spans.push_back(&s);
  std::stable_sort(spans.begin(), spans.end(), [](const Span* a, const Span* b) { return a->recno < b->recno; });

  const uint8_t* sums = bytes_.data() + t.sumsAt;
  // A megabyte of records at a time, or the table when it is smaller.
  const uint32_t per = std::max<uint32_t>(1, std::min<uint32_t>(t.records, uint32_t((1u << 20) / rec)));
  bytes.resize(size_t(per) * rec);
  std::vector<uint8_t> states;
  uint64_t changed = 0;
  size_t next = 0;
  for (uint32_t first = 0; first < t.records; first += per) {
    const uint32_t n = std::min(per, t.records - first);
    const uint64_t chunkAt = t.headerLength + uint64_t(first) * rec;
    if (os::IoResult r = files.readAt(h, int64_t(chunkAt), bytes.data(), int64_t(n) * rec); r.bytes != int64_t(n) * rec)
      return shortfallCode(r);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t recno = first + i + 1;
      uint8_t* now = bytes.data() + size_t(i) * rec;
      bool known = true;
      if (next < spans.size() && spans[next]->recno == recno) {
        size_t end = next;
        uint32_t low = rec, high = 0;
        for (; end < spans.size() && spans[end]->recno == recno; ++end) {
          low = std::min(low, spans[end]->offset);
          high = std::max(high, spans[end]->offset + spans[end]->length);
        }
        // The states the record had on the disk, over the bytes the pass
        // changed: before the pass (each byte as its first change found
        // it), then after each batch that changed it.
        const uint32_t width = high - low;
        states.assign(now + low, now + high);
        for (size_t k = end; k-- > next;)
          std::memcpy(states.data() + (spans[k]->offset - low), spans[k]->before, spans[k]->length);
        for (size_t k = next; k < end; ++k) {
          if (k == next || spans[k]->batch != spans[k - 1]->batch) {
            const size_t last = states.size();
            states.resize(last + width);
            std::memcpy(states.data() + last, states.data() + last - width, width);
          }
          std::memcpy(states.data() + (states.size() - width) + (spans[k]->offset - low),
                      spans[k]->before + spans[k]->length, spans[k]->length);
        }
        // Page by page of the file, the record must hold one of them.
        const uint64_t at = chunkAt + uint64_t(i) * rec;
        for (uint32_t from = low; from < high && known;) {
          const uint32_t to = uint32_t(std::min<uint64_t>(high, ((at + from) / kPage + 1) * kPage - at));
          bool one = false;
          for (size_t s = 0; s < states.size() && !one; s += width)
            one = std::memcmp(now + from, states.data() + s + (from - low), to - from) == 0;
          known = one;
          from = to;
        }
        // Undone, it must be the record before the pass.
        std::memcpy(now + low, states.data(), width);
        next = end;
      }
      if (!known || journal::checksum(now, rec) != le::get64(sums + 8 * size_t(recno - 1))) ++changed;
    }
  }
  if (changed) changes_.push_back({t.name, Change::Kind::Records, changed});
  return {};
}

JournalRecovery::State JournalRecovery::apply() {
  if (state_ != State::Ready) return state_;
  for (size_t i = batches_.size(); i-- > 0;) {
    const Batch& b = batches_[i];
    if (FileStatus st = undo(b); !st) return refuse(State::Failed, tables_[size_t(b.table)].name, st.code());
  }
  // The old bytes are on the disk before the journal goes: a power cut
  // after its deletion must not lose the undoing.
  for (Table& t : tables_) {
    if (!t.file.ok()) continue;
    if (FileStatus st = t.changed ? rt_.files.commit(t.file.get()) : FileStatus(); !st)
      return refuse(State::Failed, t.name, st.code());
    t.file.close();
  }
  if (!dropJournal()) return refuse(State::Failed, name_, error_);
  return state_ = State::Done;
}

// Writes back one batch's bytes, its spans in reverse order.
FileStatus JournalRecovery::undo(const Batch& b) {
  const Table& t = tables_[size_t(b.table)];
  const int h = t.file.get();
  if (b.spans.empty()) return {};
  auto pos = [&](const Span& s) {
    return t.headerLength + uint64_t(s.recno - 1) * t.recordLength + s.offset;
  };
  uint64_t low = UINT64_MAX, high = 0;
  for (const Span& s : b.spans) {
    low = std::min(low, pos(s));
    high = std::max(high, pos(s) + s.length);
  }
  undone_ += b.spans.size();
  if (high - low <= kRangeInMemory) {
    std::vector<uint8_t> range(size_t(high - low));
    const int64_t n = int64_t(range.size());
    if (os::IoResult r = rt_.files.readAt(h, int64_t(low), range.data(), n); r.bytes != n) return shortfallCode(r);
    for (size_t i = b.spans.size(); i-- > 0;)
      std::memcpy(range.data() + (pos(b.spans[i]) - low), b.spans[i].before, b.spans[i].length);
    return transferred(rt_.files.writeAt(h, int64_t(low), range.data(), n), n);
  }
  for (size_t i = b.spans.size(); i-- > 0;) {
    const Span& s = b.spans[i];
    if (FileStatus st = transferred(rt_.files.writeAt(h, int64_t(pos(s)), s.before, s.length), s.length); !st)
      return st;
  }
  return {};
}

std::vector<std::string> JournalRecovery::tableNames() const {
  std::vector<std::string> names;
  for (const Table& t : tables_)
    if (t.changed) names.push_back(t.name);
  return names;
}
