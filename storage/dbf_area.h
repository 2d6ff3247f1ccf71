// The "DBF" driver: dBASE III table files (layout in storage/dbf_format.h).
//
// One record buffer per table holds the current record; it is read lazily on
// first use and handed back by goCold, which every movement, append, flush
// and close call.
//
// A table opened for sole use keeps its records in blocks (storage/
// dbf_blocks.h): reads and seeks cost a memory access once a block is in,
// and goCold puts a changed record into its block, which reaches the file a
// block at a time: when a batch of changed blocks is full, at commit, close,
// header writes and index builds, and so on every way the program ends
// (main closes every table). A shared table reads each record fresh and
// writes it at goCold, so that other programs see a change once the lock
// that covered it is gone.
//
// A rollback journal may be attached to a table opened for sole use: it sees
// every change before it is made and is made durable before the changed
// blocks are written; closing such a table commits its data to disk
// whatever the hard-commit setting says.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/dbf_blocks.h"
#include "storage/workarea.h"

class FileStatus;

class BlockJournal;

class DbfArea : public WorkArea {
 public:
  explicit DbfArea(CoreRuntime& rt);
  ~DbfArea() override;

  // --- movement ---
  bool goBottom() override;
  bool goTo(uint32_t n) override;
  bool goToId(const Value& id) override;
  bool goTop() override;
  bool skip(long n) override;
  bool skipRaw(long n) override;
  // --- records and values ---
  // Takes a field for a table about to be created, its length set by the
  // type's rules; false (nothing reported) for an unusable type or length.
  bool addField(const FieldInfo& f) override;
  bool append(bool releaseLocks) override;
  bool deleteRecord() override;
  bool deleted(bool& out) override;
  bool flush() override;
  // Commits the table and memo files when written since the last commit;
  // a failure reports 24/1011.
  bool commitData();
  bool getValue(int i, Value& out) override;
  bool getValueLength(int i, uint32_t& out) override;
  bool goCold() override;
  bool goHot() override;
  bool putValue(int i, const Value& v) override;
  // putValue of a text, without making a Value: the same bytes, checks and
  // reports (a field of another type than C takes the Value path).
  bool putText(int i, std::string_view text);
  bool recall() override;
  bool recordCount(uint32_t& out) override;
  bool recordNumber(uint32_t& out) override;
  // Copies the record buffer out / in (whole record, deletion byte first).
  bool getRecord(std::string& out);
  bool putRecord(std::string_view bytes);
  // --- table life ---
  bool close() override;
  bool create(const OpenInfo& info) override;
  bool open(const OpenInfo& info) override;
  std::string_view sysName() const override { return "DBF"; }
  // --- locks (dbf_locks.cpp; positions in dbf_lockscheme.h) ---
  // Exclusive tables: success, nothing touched. Shared: the operating
  // system's answer; a scheme outside 1-5 fails. Record locks and unlocks do
  // nothing while the file lock is held; header locks wait, the others not.
  bool rawLock(LockAction action, uint32_t record) override;
  bool lock(LockMethod method, uint32_t record, bool& held) override;
  bool unlock(uint32_t record) override;
  bool holdsRecordLock(uint32_t record) const;
  const std::vector<uint32_t>& lockedRecords() const { return lockedRecords_; }
  bool readHeader();
  bool writeHeader();
  bool drop(std::string_view name) override;
  bool exists(std::string_view name, bool& out) override;

  // --- state for the work-area layer, the index and memo drivers ---
  bool isOpen() const { return data_ >= 0; }
  const std::string& fileName() const { return dataName_; }
  uint32_t count() const { return count_; }
  uint32_t recNo() const { return recNo_; }
  bool positioned() const { return positioned_; }
  // The record buffer holds the current record's bytes (no read needed).
  bool recordValid() const { return valid_; }
  bool isShared() const { return shared_; }
  bool isReadOnly() const { return readOnly_; }
  uint16_t headerLength() const { return hdrLen_; }
  uint16_t recordLength() const { return recLen_; }
  int dataHandle() const { return data_; }
  // The memo file (-1 when none).
  int memoHandle() const { return memo_; }
  // The current record's bytes, read if needed; nullptr when it cannot be read.
  const uint8_t* recordBytes();
  // The bytes of record n as held in memory (a table held for sole use,
  // the record's block already read), else nullptr; reads nothing, moves
  // nothing: for looking a row ahead.
  const uint8_t* heldRecord(uint32_t n) const {
    return shared_ || n == 0 || n > count_ ? nullptr : blocks_.held(n);
  }

  // Attaches a rollback journal (sole use only; false for a shared or
  // read-only table), as the journal's table number `table`. From now on
  // every change is noted in it before it is made; closing the table commits
  // its data to disk and tells the journal.
  bool attachJournal(std::shared_ptr<BlockJournal> journal, int table);
  // The memory of the record blocks and the changed bytes gathered before a
  // write (RecordBlocks::setLimits); writes what is held first. False when
  // that write failed (reported).
  bool setBlockLimits(size_t budget, size_t batch);
  // Keeps each record's deletion mark once read (sole use only; false
  // otherwise or for a very large table), so that the deleted filter after
  // a seek need not read the found record again: for a table reached at
  // random record by record, as a lookup table is.
  bool keepDeletionMarks() { return !shared_ && data_ >= 0 && blocks_.keepMarks(count_); }
  // The record blocks (sole use), for tests and benchmarks.
  RecordBlocks& blocks() { return blocks_; }

 protected:
  // Memo hooks: the memo driver opens/creates the memo file and reads and
  // writes memo fields. Without it a table with memo fields is refused and
  // memo values are a data-type error.
  virtual bool createMemoFile();
  virtual bool openMemoFile();
  virtual void closeMemoFile();
  virtual bool getMemo(int i, Value& out);
  virtual bool putMemo(int i, const Value& v);
  // The version byte written with the header; the memo driver marks tables
  // that have memo fields.
  virtual uint8_t headerVersion() const { return version_; }

  bool readRecord();
  bool writeRecord();
  // Writes the changed blocks of a table opened for sole use; reports a
  // failed write (24/1011). The journal reports its own failures.
  bool writeBackBlocks();
  // A failed store or write-back: the journal's write error, or the table's.
  void reportBlockFailure();
  void releaseRecordLocks();
  void refreshAfterLock();
  // Whether a table `end` bytes long lies wholly below the lowest lock
  // position of its scheme (false for a size that could not be read).
  // rawLock() with the system's code of a refusal.
  FileStatus lockRange(LockAction action, uint32_t record);
  bool clearOfLocks(int64_t end) const;
  // Puts a record's bytes into the buffer as if the table stood on record n;
  // the index build reads the file itself in large chunks.
  void loadRecord(uint32_t n, const uint8_t* bytes);
  void setPhantom();
  bool recount();
  void closeQuietly();
  std::string dataFileName(const std::string& requested) const;

  // Table state, as the driver keeps it.
  int data_ = -1;
  int memo_ = -1;
  uint16_t hdrLen_ = 0;
  uint16_t recLen_ = 0;
  uint32_t count_ = 0;
  std::string dataName_;
  std::string memoName_;
  uint16_t memoBlockSize_ = 0;
  bool hasMemo_ = false;
  bool structural_ = false;
  bool dataWritten_ = false;
  bool memoWritten_ = false;
  uint8_t version_ = 0x03;
  uint8_t codePageMark_ = 0;
  bool shared_ = false;
  bool readOnly_ = false;
  std::vector<uint8_t> rec_;    // current record
  std::vector<uint8_t> blank_;  // a blank record of this structure
  bool valid_ = false;
  bool positioned_ = false;
  uint32_t recNo_ = 0;
  bool changed_ = false;
  bool appended_ = false;
  bool deleted_ = false;
  bool enciphered_ = false;
  bool updateHeader_ = false;
  bool fileLocked_ = false;
  bool headerLocked_ = false;
  std::array<uint8_t, 3> lastUpdate_{};
  int lockScheme_ = 1;
  std::vector<uint32_t> lockedRecords_;
  std::string codePage_;

 private:
  bool buildLayout();
  void makeBlank();
  // Ends the journal's hold on the table (after its data was committed or
  // could not be).
  void detachJournal(bool durable);

  RecordBlocks blocks_;
  std::shared_ptr<BlockJournal> journal_;
  int journalTable_ = 0;
};
