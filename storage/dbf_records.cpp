// The DBF driver's records: the record buffer, movement in physical order,
// changes, deletion marks and appends.
#include <algorithm>
#include <cstring>

#include "core/core_runtime.h"
#include "core/settings.h"
#include "storage/block_journal.h"
#include "storage/dbf_area.h"

// --- the record buffer --------------------------------------------------------

void DbfArea::setPhantom() {
  // With 10 records the phantom is number 11. readRecord() knows it by this number together with a
  // cleared positioned_, and the changing methods drop their work there.
  recNo_ = count_ + 1;
  rec_ = blank_;
  valid_ = true;
  // Both flags go up here; skip() then lowers the one that does not fit its direction.
  bof_ = eof_ = true;
  deleted_ = enciphered_ = false;
  positioned_ = false;
}

bool DbfArea::readRecord() {
  if (!positioned_ && recNo_ == count_ + 1) {
    rec_ = blank_;
    valid_ = true;
    return true;
  }
  // The held count may be stale, so a number past it is judged only after counting again.
  if (shared_ && recNo_ > count_) {
    recount();
    if (recNo_ > count_) {
      // Another program shortened the file under us.
      eof_ = true;
      return false;
    }
  }
  const uint32_t n = recNo_;
  if (shared_) {
    // Others may change any record: read it fresh, alone.
    int64_t pos = int64_t(hdrLen_) + int64_t(n - 1) * recLen_;
    if (os::IoResult r = rt_.files.readAt(data_, pos, rec_.data(), recLen_); r.bytes != recLen_) {
      report(EG_READ, EDB_READ, dataName_, r.error);
      return false;
    }
  } else {
    // The pointer lasts only until the next call on blocks_, hence the copy into rec_.
    const uint8_t* held = blocks_.record(n, count_);
    if (!held) {
      report(EG_READ, EDB_READ, dataName_, blocks_.error());
      return false;
    }
    std::memcpy(rec_.data(), held, recLen_);
  }
  valid_ = true;
  positioned_ = true;
  // 'D' and 'E' are the enciphered counterparts of '*' and ' ': 'D' is deleted, 'E' live.
  uint8_t mark = rec_[0];
  enciphered_ = mark == 'D' || mark == 'E';
  deleted_ = enciphered_ ? mark == 'D' : mark == '*';
  return true;
}

// Takes over bytes the caller already has. Nothing is written back here, so a pending change must
// have gone through goCold() before.
void DbfArea::loadRecord(uint32_t n, const uint8_t* bytes) {
  std::memcpy(rec_.data(), bytes, recLen_);
  recNo_ = n;
  valid_ = positioned_ = true;
  bof_ = eof_ = false;
  uint8_t mark = rec_[0];
  enciphered_ = mark == 'D' || mark == 'E';
  deleted_ = enciphered_ ? mark == 'D' : mark == '*';
}

const uint8_t* DbfArea::recordBytes() {
  if (!valid_ && !readRecord()) return nullptr;
  return rec_.data();
}

// A shared record goes straight to the file, where the others read it. An exclusive one only
// reaches its block, and writeBackBlocks() sets dataWritten_ for it later.
bool DbfArea::writeRecord() {
  if (shared_) {
    int64_t pos = int64_t(hdrLen_) + int64_t(recNo_ - 1) * recLen_;
    if (os::IoResult r = rt_.files.writeAt(data_, pos, rec_.data(), recLen_); r.bytes != recLen_) {
      report(EG_WRITE, EDB_WRITE, dataName_, r.error);
      return false;
    }
    dataWritten_ = true;
    return true;
  }
  bool changed = false;
  if (blocks_.store(recNo_, count_, rec_.data(), changed)) return true;
  reportBlockFailure();
  return false;
}

bool DbfArea::writeBackBlocks() {
  if (shared_ || data_ < 0) return true;
  bool ok = blocks_.writeBack();
  // Asked even after a failure, since some blocks may have reached the file before the one that
  // failed.
  if (blocks_.takeWritten()) dataWritten_ = true;
  if (!ok) reportBlockFailure();
  return ok;
}

void DbfArea::reportBlockFailure() {
  if (!blocks_.journalFailed() || !journal_)
    report(EG_WRITE, EDB_WRITE, dataName_, blocks_.error());
  else if (!quiet_ && journal_->takeFailureToReport())
    report(EG_WRITE, EDB_WRITE, journal_->fileName(), journal_->error());
}

bool DbfArea::getRecord(std::string& out) {
  if (!valid_ && !readRecord()) return false;
  // The copy starts with the mark byte, the form putRecord() takes back.
  out.assign(reinterpret_cast<const char*>(rec_.data()), rec_.size());
  return true;
}

bool DbfArea::putRecord(std::string_view bytes) {
  if (bytes.size() != recLen_) return false;
  if (!positioned_) return true;
  if (!changed_ && !goHot()) return false;
  std::memcpy(rec_.data(), bytes.data(), recLen_);
  // No read is needed first, unlike in deleteRecord(), because every byte has been replaced.
  valid_ = true;
  enciphered_ = rec_[0] == 'D' || rec_[0] == 'E';
  deleted_ = enciphered_ ? rec_[0] == 'D' : rec_[0] == '*';
  return true;
}

// --- movement -------------------------------------------------------------------

bool DbfArea::goTo(uint32_t n) {
  // A pending change goes out first: writeRecord() places it by recNo_, which is about to move.
  if (!goCold()) return false;
  if (n > count_ && shared_) recount();
  if (n >= 1 && n <= count_) {
    recNo_ = n;
    // Nothing is read yet; readRecord() fetches the bytes when they are first wanted.
    valid_ = false;
    bof_ = eof_ = false;
    positioned_ = true;
  } else {
    setPhantom();
  }
  found_ = false;
  return true;
}

bool DbfArea::goToId(const Value& id) {
  if (!id.isNumber()) {
    report(EG_DATATYPE, EDB_DATATYPE, dataName_, 0, false, false, "DBGOTO");
    return false;
  }
  double d = id.num();
  // The range is tested before the cast, which is undefined for values that do not fit. 3.9 goes
  // to record 3; -1, 5e9 and NaN become 0, the phantom.
  return goTo(d >= 1 && d < 4294967295.0 ? uint32_t(d) : 0);
}

bool DbfArea::goTop() {
  top_ = true;
  bottom_ = false;
  if (!goTo(1)) return false;
  return skipFilter(1);
}

bool DbfArea::goBottom() {
  if (!goCold()) return false;
  // goTo() counts again only for numbers past count_, so without this a record another sharer
  // appended would be missed.
  if (shared_) recount();
  top_ = false;
  bottom_ = true;
  if (!goTo(count_)) return false;
  return skipFilter(-1);
}

bool DbfArea::skipRaw(long n) {
  if (n == 0) {
    // goTo() resets both flags, so they are restored afterwards; what remains is a written change
    // and a buffer to be read afresh.
    bool b = bof_, e = eof_;
    if (!goTo(recNo_)) return false;
    bof_ = b;
    eof_ = e;
    return true;
  }
  // 64 bits keep the sum from wrapping: record 2 and n = -5 give -3, which becomes 0 and so the
  // phantom.
  int64_t target = int64_t(recNo_) + n;
  return goTo(target >= 1 && target <= int64_t(0xFFFFFFFEu) ? uint32_t(target) : 0);
}

bool DbfArea::skip(long n) {
  top_ = bottom_ = false;
  // The short way below jumps by n without looking at the records between, so it is not taken
  // while SET_DELETED is on.
  if (n == 0 || rt_.settings.on(SET_DELETED)) return WorkArea::skip(n);
  rt_.checkBreak();
  if (!skipRaw(n)) return false;
  // A move before record 1 ended on the phantom. It is turned into the top record, and bof_ is
  // raised again because goTo() cleared it.
  if (n < 0 && bof_) {
    if (!goTop()) return false;
    bof_ = true;
  }
  if (n < 0)
    eof_ = false;
  else
    bof_ = false;
  return true;
}

// --- state queries ----------------------------------------------------------------

bool DbfArea::deleted(bool& out) {
  // A valid buffer comes first, as it may carry a mark not yet stored.
  if (!valid_ && !shared_ && positioned_) {
    // A mark kept from an earlier read answers without the record.
    RecordBlocks::Mark m = blocks_.mark(recNo_);
    if (m != RecordBlocks::Mark::Unknown) {
      out = m == RecordBlocks::Mark::Deleted;
      return true;
    }
  }
  if (!valid_ && !readRecord()) {
    out = false;
    return false;
  }
  out = deleted_;
  return true;
}

bool DbfArea::recordCount(uint32_t& out) {
  if (shared_) recount();
  out = count_;
  return true;
}

bool DbfArea::recordNumber(uint32_t& out) {
  out = recNo_;
  return true;
}

// --- changes ----------------------------------------------------------------------

bool DbfArea::goHot() {
  if (readOnly_) {
    report(EG_READONLY, EDB_READONLY, dataName_);
    return false;
  }
  // The file lock covers every record; without it this very record must be locked.
  if (shared_ && !fileLocked_ &&
      std::find(lockedRecords_.begin(), lockedRecords_.end(), recNo_) == lockedRecords_.end()) {
    report(EG_UNLOCKED, EDB_UNLOCKED, dataName_);
    return false;
  }
  changed_ = true;
  return true;
}

bool DbfArea::goCold() {
  if (!changed_) return true;
  // On failure changed_ stays set, so goTo() does not leave the record and a later call tries
  // again.
  if (!writeRecord()) return false;
  changed_ = false;
  if (appended_) {
    updateHeader_ = true;
    appended_ = false;
  }
  if (shared_ && updateHeader_) return writeHeader();
  return true;
}

bool DbfArea::deleteRecord() {
  // The whole record is written back, so its other bytes must be in the buffer before the mark
  // changes.
  if (!valid_ && !readRecord()) return false;
  if (!positioned_) return true;
  if (!changed_ && !goHot()) return false;
  rec_[0] = enciphered_ ? 'D' : '*';
  deleted_ = true;
  return true;
}

bool DbfArea::recall() {
  if (!valid_ && !readRecord()) return false;
  if (!positioned_) return true;
  if (!changed_ && !goHot()) return false;
  rec_[0] = enciphered_ ? 'E' : ' ';
  deleted_ = false;
  return true;
}

bool DbfArea::append(bool releaseLocks) {
  if (readOnly_) {
    report(EG_READONLY, EDB_READONLY, dataName_);
    return false;
  }
  if (!goCold()) return false;
  if (shared_) {
    // Appends of all sharers are serialised by the header lock: the new
    // record's number is only ours once the count is taken under it and the
    // record is locked.
    if (FileStatus st = lockRange(LockAction::LockHeader, 0); !st) {
      report(EG_APPENDLOCK, EDB_APPENDLOCK, dataName_, st.code(), false, true);
      return false;
    }
    recount();
    uint32_t n = count_ + 1;
    // The new record must stay below the lock positions, which would
    // otherwise cover it (storage/dbf_lockscheme.h).
    if (!clearOfLocks(int64_t(hdrLen_) + int64_t(n) * recLen_)) {
      // Given back before returning, since other sharers' appends wait for this lock until it is
      // granted.
      rawLock(LockAction::UnlockHeader, 0);
      report(EG_LOCK, EDB_LOCK, dataName_, 0, false, true);
      return false;
    }
    if (!fileLocked_ && !holdsRecordLock(n)) {
      // Nothing unwritten loses its lock here, as goCold() has already run.
      if (releaseLocks) releaseRecordLocks();
      if (count_ >= 0xFFFFFFFEu || !rawLock(LockAction::LockRecord, n)) {
        rawLock(LockAction::UnlockHeader, 0);
        report(EG_APPENDLOCK, EDB_APPENDLOCK, dataName_, 0, false, true);
        return false;
      }
      // Stays listed after the append, so that goHot() lets the new record be filled in.
      lockedRecords_.push_back(n);
    }
  }
  // The count stops at 0xFFFFFFFE so that the phantom's number, one higher, still fits 32 bits.
  if (count_ >= 0xFFFFFFFEu) {
    report(EG_WRITE, EDB_WRITE, dataName_);
    return false;
  }
  rec_ = blank_;
  ++count_;
  recNo_ = count_;
  // Set without goHot(), whose checks were made above. An exclusive table's new record stays in
  // the buffer until the next goCold(), though count_ already includes it.
  positioned_ = appended_ = changed_ = updateHeader_ = valid_ = true;
  found_ = eof_ = bof_ = deleted_ = enciphered_ = false;
  if (shared_) {
    // The blank record goes to the file at once, so that the next sharer's
    // count includes it, and with it the header.
    bool ok = goCold();
    rawLock(LockAction::UnlockHeader, 0);
    return ok;
  }
  return true;
}
