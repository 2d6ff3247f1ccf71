// The index-file engine of the "DBFNTX" driver: one ".ntx" file, one order.
//
// Usage contract for the table driver
// -----------------------------------
// The engine knows nothing of tables, fields or expressions; the driver
// evaluates key expressions and hands over key bytes (ntx_keys.h makes them
// from values). Everything below runs under the runtime's error service:
// failures are reported through rt.raise() with subsystem "DBFNTX" and the
// call then answers failure (nullptr / Status::Failed / false).
//
// Create (orderCreate, after the driver closed the old orders and found the
// key's type and length on the blank record, reporting 33/1026 or 34/1026
// itself via keyDescOf()):
//     ntx::CreateOptions o;  o.fileName = bag or table name;  o.keyText = ...;
//     o.key = desc;  o.unique = SET(10);  o.recordCount = RECCOUNT();
//     auto b = ntx::Builder::start(rt, o);       // 20/1006 on failure, retry handled
//     if (!b) fail;
//     for each record in record order (read in chunks of 65535/reclen records):
//         b->add(keyBytes, recno);                // deleted records too
//     std::unique_ptr<ntx::Index> idx = b->finish();   // nullptr on failure
// The file is then written completely (header and pages) and stays open.
//
// Open (orderListAdd):
//     ntx::OpenOptions oo;  oo.readOnly, oo.shared = the table's modes;
//     oo.lockScheme = the table's scheme;  oo.acceptTexts = [&](key, forText)
//         { return compiler can parse them; };   // false -> 32/1012 here
//     ntx::OpenFailure why;
//     auto idx = ntx::Index::open(rt, name, oo, &why);
//     why == OpenFailure::Open: 21/1003 was reported; close all the table's
//     indexes. Corrupt: 32/1012 was reported. NoName: nothing reported.
//     Then idx->setKeyType(type of the key on the current record);
//     idx->scheme4() tells the table to switch to lock scheme 4.
//
// Cursor (each call takes the read lock itself):
//     goTop(), goBottom(), skipNext(), skipPrev(): Ok on a key, None past an
//     end (bof()/eof()), Failed after a report (no position).
//     seek(ntx::searchKey(value, idx->keyDesc()), last, found): the first key
//     not smaller (last: the last not greater); `found` = it matches.
//     findRecord(fullKey, recno): the current-key refresh; None when that
//     record's key is not in the order.
//     recno() / key() of the current key; currentMatches(value) for FOUND
//     after the driver's deleted filter moved on.
// Changes (goCold):
//     { auto w = idx->writeLock();                 // optional: groups both
//       if (idx->remove(oldKey, recno) == ntx::Status::None)
//           note "ntxGoCold: Cannot find current key. <recno>" in error.log;
//       idx->insert(newKey, recno); }              // None: unique duplicate
//     Changed pages are written when the outermost write lock ends.
// flush(hardCommit) commits when written; close() (or the destructor) closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "storage/ntx_keys.h"
#include "storage/ntx_lock.h"
#include "storage/ntx_page_cache.h"
#include "storage/ntx_tree.h"

class CoreRuntime;

namespace ntx {

struct CreateOptions {
  std::string fileName;  // ".ntx" added when it has no extension
  std::string keyText;   // stored as given (at most 256 bytes)
  std::string forText;   // "" when the order has no FOR condition
  std::string tagName;   // "" when none was given explicitly
  KeyDesc key;
  bool unique = false;
  bool descending = false;
  bool custom = false;
  bool lockScheme4 = false;  // the table uses lock scheme 4
  uint64_t recordCount = 0;  // sizes the sort's runs
};

struct OpenOptions {
  bool readOnly = false;
  bool shared = false;
  int lockScheme = 1;  // the table's; an index marked for scheme 4 takes 4
  // The driver refuses texts its expression compiler cannot turn into stored
  // expressions. `forText` is "" unless the order has a FOR condition whose
  // first byte is 32 or more.
  std::function<bool(const std::string& keyText, const std::string& forText)> acceptTexts;
};

enum class OpenFailure { None, NoName, Open, Corrupt };

// ".ntx" appended when the name has no extension.
std::string withNtxExtension(std::string_view name);
// The file's base name (no directory, no extension) in upper case, cut to
// `max` characters.
std::string baseTagName(std::string_view fileName, size_t max);

class Builder;

class Index {
 public:
  static std::unique_ptr<Index> open(CoreRuntime& rt, std::string_view name, const OpenOptions& options,
                                     OpenFailure* why = nullptr);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // --- Description ----------------------------------------------------------
  const std::string& fileName() const { return pager_->fileName(); }
  const std::string& tagName() const { return tagName_; }
  bool customName() const { return customName_; }
  const std::string& keyText() const { return pager_->header().keyText; }
  const KeyDesc& keyDesc() const { return key_; }
  void setKeyType(char type);
  bool unique() const { return pager_->header().unique; }
  int maxKeys() const { return pager_->geometry().maxKeys; }
  bool scheme4() const { return pager_->header().scheme4(); }

  // --- Cursor (read lock inside) -----------------------------------------
  Status goTop();
  Status goBottom();
  Status skipNext();
  Status skipPrev();
  Status seek(std::string_view value, bool last, bool& found);
  Status findRecord(std::string_view key, uint32_t recno);
  bool positioned() const { return tree_.positioned(); }
  uint32_t recno() const { return tree_.recno(); }
  std::string_view key() const { return tree_.key(); }
  bool bof() const { return tree_.bof(); }
  bool eof() const { return tree_.eof(); }
  bool currentMatches(std::string_view value) const { return tree_.currentMatches(value); }
  void resetPosition() { tree_.reset(); }
  // Number of keys (cached until the next change).
  Status keyCount(uint64_t& count);

  // --- Changes (write lock inside; nest under an outer writeLock()) -------
  Status insert(std::string_view key, uint32_t recno);
  Status remove(std::string_view key, uint32_t recno);

  // --- Locks ----------------------------------------------------------------
  class ReadLock {
   public:
    explicit ReadLock(Index& i) : i_(&i), ok_(i.locks_.readLock()) {}
    ~ReadLock() { if (ok_) i_->locks_.readUnlock(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    explicit operator bool() const { return ok_; }
   private:
    Index* i_;
    bool ok_;
  };
  class WriteLock {
   public:
    explicit WriteLock(Index& i) : i_(&i), ok_(i.locks_.writeLock()) {}
    // Normal paths call release(); this is the last resort when something
    // ended the scope before it (a report answered with Quit unwinds
    // through here), so it never raises a report and never throws.
    ~WriteLock() {
      if (ok_) i_->locks_.writeUnlockWithheld();
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    explicit operator bool() const { return ok_; }
    // Ends the lock now (writing the changed pages); answers whether the
    // write succeeded.
    bool release() {
      if (!ok_) return true;
      ok_ = false;
      return i_->locks_.writeUnlock();
    }
   private:
    Index* i_;
    bool ok_;
  };
  ReadLock readLock() { return ReadLock(*this); }
  WriteLock writeLock() { return WriteLock(*this); }
  IndexLocks& locks() { return locks_; }

  // --- File -------------------------------------------------------------
  // Commits to disk when `hardCommit` and something was written since; a
  // failed commit reports 24/1011 and answers false.
  bool flush(bool hardCommit);
  void close();
  Pager& pager() { return *pager_; }

 private:
  friend class Builder;
  Index(std::unique_ptr<Pager> pager, std::string tagName, bool customName, const KeyDesc& key,
        int lockScheme);

  std::unique_ptr<Pager> pager_;
  Tree tree_;
  IndexLocks locks_;
  std::string tagName_;
  bool customName_;
  KeyDesc key_;
  // Finds the current key again after another program changed the file;
  // `forward` tells which way the caller is about to step. Answers Ok with
  // `stepped` true when the key had gone and its neighbour on that side is
  // already current.
  Status reposition(bool forward, bool& stepped);
  uint64_t seenGeneration_ = 0;
  bool countValid_ = false;
  uint64_t count_ = 0;
};

}  // namespace ntx
