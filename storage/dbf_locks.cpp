// The DBF driver's record, file and header locks (positions: dbf_lockscheme.h).
//
// An exclusive table is nobody else's, so every lock operation on it succeeds
// at once and touches nothing. On a shared table the locks are open-file-
// description byte-range locks on the data file, so two work areas of one
// process that open the same table hold separate locks, as two programs do.
// Record and file locks are tried once (a refusal is an answer, not an error);
// the header lock waits until it is granted.
#include <algorithm>

#include "core/core_runtime.h"
#include "storage/dbf_area.h"
#include "storage/dbf_lockscheme.h"

namespace {

bool contains(const std::vector<uint32_t>& list, uint32_t n) {
  return std::find(list.begin(), list.end(), n) != list.end();
}

}  // namespace

bool DbfArea::rawLock(LockAction action, uint32_t record) { return lockRange(action, record).ok(); }

FileStatus DbfArea::lockRange(LockAction action, uint32_t record) {
  if (!shared_) return {};
  dbf::LockScheme scheme(lockScheme_, structural_, hdrLen_, recLen_);
  if (!scheme.valid() || data_ < 0) return os::OS_GENERAL;
  Files& files = rt_.files;
  switch (action) {
    case LockAction::LockFile: {
      if (fileLocked_) return {};
      dbf::LockRange r = scheme.file();
      FileStatus st = files.lock(data_, r.offset, r.length, true, false);
      fileLocked_ = st.ok();
      return st;
    }
    case LockAction::UnlockFile: {
      if (!fileLocked_) return {};
      dbf::LockRange r = scheme.file();
      fileLocked_ = false;
      return files.unlock(data_, r.offset, r.length);
    }
    case LockAction::LockRecord:
    case LockAction::UnlockRecord: {
      // Inside the file lock every record is ours already; unlocking one
      // there would cut a hole into the file lock.
      if (fileLocked_) return {};
      if (record == 0) return os::OS_GENERAL;
      dbf::LockRange r = scheme.record(record);
      return action == LockAction::LockRecord ? files.lock(data_, r.offset, r.length, true, false)
                                              : files.unlock(data_, r.offset, r.length);
    }
    case LockAction::LockHeader: {
      if (headerLocked_) return {};
      dbf::LockRange r = scheme.header();
      FileStatus st = files.lock(data_, r.offset, r.length, true, true);
      headerLocked_ = st.ok();
      return st;
    }
    case LockAction::UnlockHeader: {
      if (!headerLocked_) return {};
      dbf::LockRange r = scheme.header();
      headerLocked_ = false;
      return files.unlock(data_, r.offset, r.length);
    }
    default:
      return os::OS_GENERAL;
  }
}

bool DbfArea::clearOfLocks(int64_t end) const {
  dbf::LockScheme scheme(lockScheme_, structural_, hdrLen_, recLen_);
  return end >= 0 && (!scheme.valid() || uint64_t(end) <= scheme.lowestLock());
}

void DbfArea::releaseRecordLocks() {
  for (uint32_t n : lockedRecords_) rawLock(LockAction::UnlockRecord, n);
  lockedRecords_.clear();
}

// After a lock is taken: what the buffer holds may be what another program
// has since overwritten, so it is read again unless it carries our own
// unwritten change.
void DbfArea::refreshAfterLock() {
  if (!positioned_) {
    goTo(recNo_);
  } else if (!changed_) {
    valid_ = false;
  }
}

bool DbfArea::lock(LockMethod method, uint32_t record, bool& held) {
  held = false;
  if (data_ < 0) return false;
  if (!shared_) {
    held = true;
    return true;
  }
  switch (method) {
    case LockMethod::Record:
    case LockMethod::RecordKeep: {
      if (fileLocked_) {
        held = true;
        return true;
      }
      if (record == 0) record = recNo_;
      if (method == LockMethod::Record && !lockedRecords_.empty()) {
        if (!goCold()) return false;
        releaseRecordLocks();
      }
      if (contains(lockedRecords_, record)) {
        held = true;
        return true;
      }
      if (!rawLock(LockAction::LockRecord, record)) return true;
      lockedRecords_.push_back(record);
      held = true;
      refreshAfterLock();
      return true;
    }
    case LockMethod::File: {
      if (fileLocked_) {
        held = true;
        return true;
      }
      if (!lockedRecords_.empty()) {
        if (!goCold()) return false;
        releaseRecordLocks();
      }
      held = rawLock(LockAction::LockFile, 0);
      if (held) refreshAfterLock();
      return true;
    }
    default:
      return true;
  }
}

bool DbfArea::unlock(uint32_t record) {
  if (!shared_ || data_ < 0) return true;
  bool ok = true;
  if (record == 0) {
    if (!lockedRecords_.empty()) {
      ok = goCold();
      releaseRecordLocks();
    }
    if (fileLocked_) {
      ok = goCold() && ok;
      rawLock(LockAction::UnlockFile, 0);
    }
    return ok;
  }
  auto it = std::find(lockedRecords_.begin(), lockedRecords_.end(), record);
  if (it == lockedRecords_.end()) return true;
  ok = goCold();
  rawLock(LockAction::UnlockRecord, record);
  lockedRecords_.erase(std::find(lockedRecords_.begin(), lockedRecords_.end(), record));
  return ok;
}

bool DbfArea::holdsRecordLock(uint32_t record) const { return contains(lockedRecords_, record); }
