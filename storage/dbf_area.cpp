// The DBF driver's table life: open, create, header, close, drop, exists.
#include "storage/dbf_area.h"

#include <cstring>

#include "core/core_runtime.h"
#include "core/settings.h"
#include "core/text.h"
#include "os/clock.h"
#include "storage/block_journal.h"
#include "storage/dbf_format.h"

namespace {

// The extension part of a name: "" when the last component has no ".".
bool hasExtension(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

bool hasDirectory(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

// Interprets a stored descriptor as a field; false for a type this engine
// does not know. Lengths follow the type rules: D is 3 or 8, L 1, M 4 or 10,
// I 1-4 or 8, B 8, C takes the decimals byte as the high byte of its length.
bool fieldFromDescriptor(const dbf::Descriptor& d, FieldInfo& f) {
  f.name = UPPER(d.name);
  f.raw = d.type;
  f.decimals = 0;
  switch (d.type) {
    case 'C':
      f.type = 'C';
      f.length = d.length + 256u * d.decimals;
      return true;
    case 'N':
    case 'F':
      f.type = 'N';
      f.length = d.length;
      f.decimals = d.decimals;
      return true;
    case 'D':
      f.type = 'D';
      f.length = d.length == 3 ? 3 : 8;
      return true;
    case 'L':
      f.type = 'L';
      f.length = 1;
      return true;
    case 'M':
      f.type = 'M';
      f.length = d.length == 4 ? 4 : 10;
      return true;
    case 'I':
      f.type = 'I';
      f.length = (d.length >= 1 && d.length <= 4) || d.length == 8 ? d.length : 4;
      return true;
    case '2':
    case '4':
      f.type = 'I';
      f.length = uint32_t(d.type - '0');
      return true;
    case 'B':
    case '8':
      f.type = 'B';
      f.length = 8;
      f.decimals = d.decimals;
      return true;
    default:
      return false;
  }
}

}  // namespace

DbfArea::DbfArea(CoreRuntime& rt) : WorkArea(rt), blocks_(rt.files) {}

DbfArea::~DbfArea() { closeQuietly(); }

void DbfArea::closeQuietly() {
  if (data_ < 0) return;
  // Torn down without a caller to answer reports: write what is pending as
  // well as possible and say nothing (a failure goes to error.log).
  quiet_ = true;
  WithheldReports withheld(rt_);
  try {
    DbfArea::close();
  } catch (...) {
  }
}

std::string DbfArea::dataFileName(const std::string& requested) const {
  std::string name = requested;
  if (!hasExtension(name)) name += tableExt();
  return name;
}

// --- open -------------------------------------------------------------------

bool DbfArea::open(const OpenInfo& info) {
  int scheme = int(rt_.settings.number(SET_DBFLOCKSCHEME));
  lockScheme_ = scheme != 0 ? scheme : 1;
  codePage_ = info.codePage;
  shared_ = info.shared;
  readOnly_ = info.readOnly;
  if (int(rt_.settings.number(SET_AUTOSHARE)) == 2) shared_ = false;

  std::string name = dataFileName(info.file);
  std::string path = rt_.files.locate(name);
  int mode = (readOnly_ ? FO_READ : FO_READWRITE) | (shared_ ? FO_DENYNONE : FO_EXCLUSIVE);
  for (;;) {
    const Opened opened = rt_.files.open(path, mode);
    data_ = opened.handle;
    if (opened) break;
    int code = opened.code;
    if (code == 0) return false;
    // Access denied counts as held by another program: the job passes such a
    // table over quietly, and the commands that follow on the empty area
    // report "Workarea not in use", so the user still hears of it.
    if (code == os::OS_ACCESS_DENIED) code = os::OS_SHARING_VIOLATION;
    if (report(EG_OPEN, EDB_OPEN, name, code, true, true) != ErrorAction::Retry) return false;
  }
  dataName_ = path;

  for (;;) {
    if (readHeader() && buildLayout()) break;
    bool retry = !quiet_ && report(EG_CORRUPTION, EDB_CORRUPT, dataName_, 0, true, true) == ErrorAction::Retry;
    if (!retry) {
      rt_.files.close(data_);
      data_ = -1;
      fields_.clear();
      return false;
    }
  }
  // A shared table that reaches its lock positions would lock its own
  // records (storage/dbf_lockscheme.h): it is not shared at all.
  if (shared_ && !clearOfLocks(sizeOrNone(rt_.files.size(data_)))) {
    report(EG_LOCK, EDB_LOCK, name, 0, false, true);
    rt_.files.close(data_);
    data_ = -1;
    fields_.clear();
    return false;
  }

  if (hasMemo_) {
    size_t dot = dataName_.find_last_of('.');
    size_t slash = dataName_.find_last_of('/');
    memoName_ = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dataName_.substr(0, dot)
                                                                                          : dataName_;
    memoName_ += memoExt();
    if (!openMemoFile()) {
      rt_.files.close(data_);
      data_ = -1;
      fields_.clear();
      return false;
    }
  }

  blocks_.configure(data_, hdrLen_, recLen_);
  recount();
  valid_ = false;
  return goTop();
}

// Reads the 32-byte header. Corruption is reported by the caller (open), which
// also offers the retry; here only what was read is taken over.
bool DbfArea::readHeader() {
  uint8_t buf[dbf::kHeaderSize];
  if (rt_.files.readAt(data_, 0, buf, sizeof buf).bytes != int64_t(sizeof buf) || !dbf::knownVersion(buf[0]))
    return false;
  dbf::Header h = dbf::Header::decode(buf);
  lastUpdate_ = {h.year, h.month, h.day};
  structural_ = (h.flags & 1) != 0;
  version_ = h.version;
  codePageMark_ = h.codePage;
  hdrLen_ = h.headerLength;
  recLen_ = h.recordLength;  // checked against the fields in buildLayout
  count_ = h.recordCount;    // replaced by the count from the file size
  hasMemo_ = version_ == dbf::kVersionMemoF5 || version_ == dbf::kVersionMemo ||
             (version_ == dbf::kVersionFox && (h.flags & 2));
  return true;
}

// Reads the field descriptors and lays out the record. False on corruption:
// short descriptors, an unknown type, an empty name, no fields, or a record
// length in the header that disagrees with the fields (reading with either
// one would then put every field at the wrong place).
bool DbfArea::buildLayout() {
  fields_.clear();
  size_t n = hdrLen_ >= dbf::kHeaderSize ? (hdrLen_ - dbf::kHeaderSize) / dbf::kDescriptorSize : 0;
  std::vector<uint8_t> desc(n * dbf::kDescriptorSize);
  if (n > 0 &&
      rt_.files.readAt(data_, dbf::kHeaderSize, desc.data(), int64_t(desc.size())).bytes != int64_t(desc.size()))
    return false;
  uint32_t offset = 1;
  bool memo = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* d = desc.data() + i * dbf::kDescriptorSize;
    if (d[0] == dbf::kDescriptorEnd) break;
    if (version_ == dbf::kVersionFox && d[11] == 0x00) break;
    FieldInfo f;
    if (!fieldFromDescriptor(dbf::Descriptor::decode(d), f) || f.name.empty()) {
      fields_.clear();
      return false;
    }
    f.offset = offset;
    offset += f.length;
    if (f.type == 'M') memo = true;
    fields_.push_back(std::move(f));
  }
  if (fields_.empty() || offset > 0xFFFF || offset != recLen_) {
    fields_.clear();
    return false;
  }
  recLen_ = uint16_t(offset);
  hasMemo_ = memo;
  makeBlank();
  return true;
}

// Blank record: spaces, except binary fields, which are zero bytes.
void DbfArea::makeBlank() {
  blank_.assign(recLen_, ' ');
  for (const auto& f : fields_) {
    bool binary = f.type == 'I' || f.type == 'B' || (f.type == 'D' && f.length == 3) || (f.type == 'M' && f.length == 4);
    if (binary) std::memset(blank_.data() + f.offset, 0, f.length);
  }
  rec_ = blank_;
}

bool DbfArea::recount() {
  const os::IoResult size = rt_.files.size(data_);
  if (size.error) return false;
  uint64_t n = uint64_t(size.bytes) > hdrLen_ ? (uint64_t(size.bytes) - hdrLen_) / recLen_ : 0;
  // The phantom record's number must stay representable.
  count_ = n >= 0xFFFFFFFFu ? 0xFFFFFFFEu : uint32_t(n);
  return true;
}

// --- create -------------------------------------------------------------------

bool DbfArea::create(const OpenInfo& info) {
  if (fields_.empty()) return false;
  std::string name = dataFileName(info.file);
  std::string path = name;
  std::string def = rt_.settings.text(SET_DEFAULT);
  if (!hasDirectory(name) && !def.empty()) {
    char last = def.back();
    path = def + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + name;
  }
  for (;;) {
    const Opened made = rt_.files.create(path, false);
    data_ = made.handle;
    if (made) break;
    if (report(EG_CREATE, EDB_CREATE, name, made.code, true, true) != ErrorAction::Retry) return false;
  }
  dataName_ = rt_.files.resolve(rt_.files.convert(path));

  version_ = dbf::kVersionPlain;
  codePageMark_ = 0;
  structural_ = false;
  shared_ = info.shared;
  readOnly_ = false;
  codePage_ = info.codePage;
  int scheme = int(rt_.settings.number(SET_DBFLOCKSCHEME));
  lockScheme_ = scheme != 0 ? scheme : 1;
  count_ = 0;
  hdrLen_ = uint16_t(dbf::kHeaderSize + dbf::kDescriptorSize * fields_.size() + 2);
  uint32_t offset = 1;
  hasMemo_ = false;
  std::vector<uint8_t> desc(dbf::kDescriptorSize * fields_.size() + 2);
  for (size_t i = 0; i < fields_.size(); ++i) {
    FieldInfo& f = fields_[i];
    f.offset = offset;
    offset += f.length;
    if (f.type == 'M') hasMemo_ = true;
    dbf::Descriptor d;
    d.name = f.name;
    d.type = f.raw;
    d.length = uint8_t(f.length & 0xFF);
    d.decimals = f.type == 'C' ? uint8_t(f.length >> 8) : uint8_t(f.decimals);
    d.encode(desc.data() + i * dbf::kDescriptorSize);
  }
  desc[desc.size() - 2] = dbf::kDescriptorEnd;
  desc[desc.size() - 1] = 0x00;
  recLen_ = uint16_t(offset);

  auto fail = [&] {
    rt_.files.close(data_);
    data_ = -1;
    return false;
  };
  if (!writeHeader()) return fail();
  if (FileStatus st = transferred(rt_.files.writeAt(data_, dbf::kHeaderSize, desc.data(), int64_t(desc.size())),
                                  int64_t(desc.size()));
      !st) {
    report(EG_WRITE, EDB_WRITE, dataName_, st.code());
    return fail();
  }
  if (hasMemo_) {
    size_t dot = dataName_.find_last_of('.');
    memoName_ = (dot == std::string::npos ? dataName_ : dataName_.substr(0, dot)) + std::string(memoExt());
    if (!createMemoFile()) return fail();
  }
  makeBlank();
  blocks_.configure(data_, hdrLen_, recLen_);
  return goTop();
}

bool DbfArea::addField(const FieldInfo& in) {
  FieldInfo f = in;
  f.name = UPPER(TRIM(in.name));
  if (f.name.size() > 10) f.name.resize(10);
  if (f.name.empty()) return false;
  char t = in.type >= 'a' && in.type <= 'z' ? char(in.type - 32) : in.type;
  f.raw = t;
  f.decimals = 0;
  switch (t) {
    case 'C':
      if (in.length < 1 || in.length > 0xFFFF) return false;
      break;
    case 'N':
    case 'F':
      if (in.length < 1 || in.length > 255 || in.decimals > 255) return false;
      f.type = 'N';
      f.decimals = in.decimals;
      break;
    case 'D':
      f.length = in.length == 3 ? 3 : 8;
      break;
    case 'L':
      f.length = 1;
      break;
    case 'M':
      f.length = in.length == 4 ? 4 : 10;
      break;
    case 'I':
    case '2':
    case '4':
      f.type = 'I';
      f.raw = 'I';
      f.length = t != 'I' ? uint32_t(t - '0') : (in.length >= 1 && in.length <= 4) || in.length == 8 ? in.length : 4;
      break;
    case 'B':
    case '8':
      f.type = 'B';
      f.raw = 'B';
      f.length = 8;
      f.decimals = in.decimals > 255 ? 255 : in.decimals;
      break;
    default:
      return false;
  }
  if (t != 'N' && t != 'F' && f.type != 'I' && f.type != 'B') f.type = t;
  fields_.push_back(std::move(f));
  return true;
}

// --- header -------------------------------------------------------------------

bool DbfArea::writeHeader() {
  os::LocalDateTime now = rt_.clock.now();
  dbf::Header h;
  h.version = headerVersion();
  h.year = uint8_t((now.year - 1900) & 0xFF);
  h.month = uint8_t(now.month);
  h.day = uint8_t(now.day);
  h.flags = uint8_t((structural_ ? 1 : 0) | (hasMemo_ && h.version == dbf::kVersionFox ? 2 : 0));
  h.codePage = codePageMark_;
  h.headerLength = hdrLen_;
  h.recordLength = recLen_;
  bool tookHeaderLock = false;
  if (shared_) {
    // Header writes of all sharers are serialised by the header lock, and
    // others may have appended: the count comes from the file size. No
    // end-of-file byte and no cut: another program may be writing records
    // beyond what we know.
    if (!headerLocked_) {
      if (!rawLock(LockAction::LockHeader, 0)) return false;
      tookHeaderLock = true;
    }
    recount();
  } else {
    // The records go first: the end-of-file byte and the cut follow the
    // last of them.
    if (!writeBackBlocks()) return false;
    int64_t end = int64_t(hdrLen_) + int64_t(count_) * recLen_;
    uint8_t eofByte = dbf::kEofByte;
    FileStatus st = transferred(rt_.files.writeAt(data_, end, &eofByte, 1), 1);
    if (st) st = rt_.files.truncate(data_, end + 1);
    if (!st) {
      report(EG_WRITE, EDB_WRITE, dataName_, st.code());
      return false;
    }
  }
  h.recordCount = count_;
  uint8_t buf[dbf::kHeaderSize];
  h.encode(buf);
  const FileStatus written = transferred(rt_.files.writeAt(data_, 0, buf, sizeof buf), int64_t(sizeof buf));
  if (tookHeaderLock) rawLock(LockAction::UnlockHeader, 0);
  if (!written) {
    report(EG_WRITE, EDB_WRITE, dataName_, written.code());
    return false;
  }
  lastUpdate_ = {h.year, h.month, h.day};
  updateHeader_ = false;
  dataWritten_ = true;
  return true;
}

// --- flush and close ------------------------------------------------------------

bool DbfArea::flush() {
  if (data_ < 0) return true;
  bool ok = goCold();
  ok = writeBackBlocks() && ok;
  if (updateHeader_) ok = writeHeader() && ok;
  if (rt_.settings.on(SET_HARDCOMMIT)) ok = commitData() && ok;
  return ok;
}

bool DbfArea::commitData() {
  bool ok = true;
  if (FileStatus st = dataWritten_ ? rt_.files.commit(data_) : FileStatus(); !st) {
    report(EG_WRITE, EDB_WRITE, dataName_, st.code());
    ok = false;
  }
  if (FileStatus st = memoWritten_ && memo_ >= 0 ? rt_.files.commit(memo_) : FileStatus(); !st) {
    report(EG_WRITE, EDB_WRITE, memoName_, st.code());
    ok = false;
  }
  dataWritten_ = memoWritten_ = false;
  return ok;
}

bool DbfArea::close() {
  WorkArea::close();
  if (data_ < 0) return true;
  bool ok = goCold();
  // Closing the file would drop the byte-range locks too; they are given up
  // explicitly so that the lock state never outlives what it describes.
  releaseRecordLocks();
  rawLock(LockAction::UnlockFile, 0);
  rawLock(LockAction::UnlockHeader, 0);
  ok = writeBackBlocks() && ok;
  if (updateHeader_) ok = writeHeader() && ok;
  // A journalled table is on the disk before its journal may go.
  if (rt_.settings.on(SET_HARDCOMMIT) || journal_) ok = commitData() && ok;
  detachJournal(ok);
  changed_ = appended_ = false;
  // A close can be where the system tells of writes it could not carry out.
  if (FileStatus st = rt_.files.close(data_); !st && !readOnly_) {
    report(EG_WRITE, EDB_WRITE, dataName_, st.code());
    ok = false;
  }
  data_ = -1;
  closeMemoFile();
  // Nothing of the table stays usable after it is closed; changes that could
  // not be written (a journal that failed) are dropped with the blocks.
  fields_.clear();
  valid_ = positioned_ = false;
  rec_.clear();
  blank_.clear();
  blocks_.clear();
  dataName_.clear();
  memoName_.clear();
  return ok;
}

bool DbfArea::setBlockLimits(size_t budget, size_t batch) {
  if (data_ < 0 || shared_) return true;
  // The blocks are sized anew, so what they hold goes to the file first.
  if (!goCold() || !writeBackBlocks()) return false;
  blocks_.setLimits(budget, batch);
  blocks_.configure(data_, hdrLen_, recLen_);
  return true;
}

bool DbfArea::attachJournal(std::shared_ptr<BlockJournal> journal, int table) {
  if (data_ < 0 || shared_ || readOnly_ || !journal) return false;
  journal_ = std::move(journal);
  journalTable_ = table;
  blocks_.attachJournal(journal_.get(), table);
  return true;
}

void DbfArea::detachJournal(bool durable) {
  if (!journal_) return;
  blocks_.attachJournal(nullptr, 0);
  std::shared_ptr<BlockJournal> j = std::move(journal_);
  j->tableClosed(journalTable_, durable);
}

// --- memo hooks (the memo driver replaces them) ------------------------------------

bool DbfArea::createMemoFile() { return false; }
bool DbfArea::openMemoFile() { return false; }
void DbfArea::closeMemoFile() {
  if (memo_ >= 0) rt_.files.close(memo_);
  memo_ = -1;
}
bool DbfArea::getMemo(int i, Value& out) {
  out = Value();
  report(EG_DATATYPE, EDB_DATATYPE, {}, 0, false, false, field(size_t(i)).name);
  return false;
}
bool DbfArea::putMemo(int i, const Value&) {
  report(EG_DATATYPE, EDB_DATATYPE, {}, 0, false, true, field(size_t(i)).name);
  return false;
}

// --- drop and exists ------------------------------------------------------------------

bool DbfArea::drop(std::string_view name) {
  if (name.empty()) return false;
  std::string n(name);
  if (!hasExtension(n)) n += tableExt();
  return rt_.files.erase(n).ok();
}

bool DbfArea::exists(std::string_view name, bool& out) {
  std::string n(name);
  if (!hasExtension(n)) n += tableExt();
  out = !n.empty() && n.back() != '\\' && n.back() != '/' && rt_.files.exists(n);
  return true;
}
