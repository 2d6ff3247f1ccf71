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

bool DbfArea::rawLock(int action, uint32_t record) {
  if (!shared_) return true;
  dbf::LockScheme scheme(lockScheme_, structural_, hdrLen_, recLen_);
  if (!scheme.valid() || data_ < 0) return false;
  Files& files = rt_.files;
  switch (action) {
    case kLockFile: {
      if (fileLocked_) return true;
      dbf::LockRange r = scheme.file();
      fileLocked_ = files.lock(data_, r.offset, r.length, true, false);
      return fileLocked_;
    }
    case kUnlockFile: {
      if (!fileLocked_) return true;
      dbf::LockRange r = scheme.file();
      fileLocked_ = false;
      return files.unlock(data_, r.offset, r.length);
    }
    case kLockRecord:
    case kUnlockRecord: {
      // Inside the file lock every record is ours already; unlocking one
      // there would cut a hole into the file lock.
      if (fileLocked_) return true;
      if (record == 0) return false;
      dbf::LockRange r = scheme.record(record);
      return action == kLockRecord ? files.lock(data_, r.offset, r.length, true, false)
                                   : files.unlock(data_, r.offset, r.length);
    }
    case kLockHeader:
    case kLockHeaderAlt: {
      if (headerLocked_) return true;
      dbf::LockRange r = scheme.header();
      headerLocked_ = files.lock(data_, r.offset, r.length, true, true);
      return headerLocked_;
    }
    case kUnlockHeader:
    case kUnlockHeaderAlt: {
      if (!headerLocked_) return true;
      dbf::LockRange r = scheme.header();
      headerLocked_ = false;
      return files.unlock(data_, r.offset, r.length);
    }
    default:
      return false;
  }
}

bool DbfArea::clearOfLocks(int64_t end) const {
  dbf::LockScheme scheme(lockScheme_, structural_, hdrLen_, recLen_);
  return end >= 0 && (!scheme.valid() || uint64_t(end) <= scheme.lowestLock());
}

void DbfArea::releaseRecordLocks() {
  for (uint32_t n : lockedRecords_) rawLock(kUnlockRecord, n);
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

bool DbfArea::lock(int method, uint32_t record, bool& held) {
  held = false;
  if (data_ < 0) return false;
  if (!shared_) {
    held = true;
    return true;
  }
  switch (method) {
    case kLockMethodRecord:
    case kLockMethodRecordKeep: {
      if (fileLocked_) {
        held = true;
        return true;
      }
      if (record == 0) record = recNo_;
      if (method == kLockMethodRecord && !lockedRecords_.empty()) {
        if (!goCold()) return false;
        releaseRecordLocks();
      }
      if (contains(lockedRecords_, record)) {
        held = true;
        return true;
      }
      if (!rawLock(kLockRecord, record)) return true;
      lockedRecords_.push_back(record);
      held = true;
      refreshAfterLock();
      return true;
    }
    case kLockMethodFile: {
      if (fileLocked_) {
        held = true;
        return true;
      }
      if (!lockedRecords_.empty()) {
        if (!goCold()) return false;
        releaseRecordLocks();
      }
      held = rawLock(kLockFile, 0);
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
      rawLock(kUnlockFile, 0);
    }
    return ok;
  }
  auto it = std::find(lockedRecords_.begin(), lockedRecords_.end(), record);
  if (it == lockedRecords_.end()) return true;
  ok = goCold();
  rawLock(kUnlockRecord, record);
  lockedRecords_.erase(std::find(lockedRecords_.begin(), lockedRecords_.end(), record));
  return ok;
}

bool DbfArea::holdsRecordLock(uint32_t record) const { return contains(lockedRecords_, record); }
