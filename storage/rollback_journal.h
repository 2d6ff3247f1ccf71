// The rollback journal of a pass that changes tables opened for sole use:
// what is about to be overwritten is made durable before it is, so that the
// next run can put every byte back however this one ends (a kill, a power
// cut, a user break). Layout in storage/journal_format.h; the reading side,
// which undoes an interrupted pass, in storage/journal_recovery.h.
//
// The order of writes and syncs:
//   1. create(): the file is created (it must not exist), its header written
//      and synced, and its directory synced, so the file is there after a
//      power cut before any table byte changes.
//   2. attach(): a table frame (name, size, layout) is appended; it becomes
//      durable with the table's first batch, which follows it in the file.
//   3. While the pass runs, each table keeps the bytes its changes overwrite
//      (noteChange()); before it writes changed blocks to its file, it calls
//      commitBatch(), which appends those bytes as one batch frame and syncs
//      the journal. The table writes nothing when that fails.
//   4. Closing a table writes its last batch the same way, then commits the
//      table's data to disk (tableClosed()).
//   5. finish(), once every attached table closed with its data on disk:
//      the journal is deleted and its directory synced. The deletion is the
//      commit of the pass; until it is durable the next run undoes the pass.
// A run that ends without finish() (a user break, Quit, SIGTERM) still closes
// its tables through steps 3 and 4 and leaves the journal for the next run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/block_journal.h"

class CoreRuntime;
class DbfArea;

class RollbackJournal : public BlockJournal, public std::enable_shared_from_this<RollbackJournal> {
 public:
  // Creates the journal `name` (converted like every file name) and makes
  // it durable. nullptr when it cannot; `oscode` tells why (80 when a
  // journal of that name is already there).
  static std::shared_ptr<RollbackJournal> create(CoreRuntime& rt, std::string_view name, int& oscode);
  ~RollbackJournal() override;
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Puts an open table under the journal: its frame is appended and the
  // table notes every change from now on. False (error() set) when the
  // frame cannot be written or the table is not open for sole use.
  bool attach(DbfArea& table);

  // BlockJournal
  void noteChange(int table, uint32_t recno, uint32_t offset, uint32_t length, const uint8_t* before) override;
  bool commitBatch(int table) override;
  void tableClosed(int table, bool durable) override;
  const std::string& fileName() const override { return name_; }
  int error() const override { return error_; }
  bool takeFailureToReport() override {
    bool r = failed_ && !reported_;
    reported_ = reported_ || failed_;
    return r;
  }

  // Every attached table closed with its data on disk and no write failed.
  bool complete() const;
  // Ends the pass: when complete(), deletes the journal and syncs its
  // directory. False (the file kept, error() set) otherwise.
  bool finish();
  // Batches made durable so far (for tests and benchmarks).
  uint64_t batchesWritten() const { return batches_; }

 private:
  struct Table {
    std::vector<uint8_t> pending;  // frame head, batch head, spans; checksum room added when written
    uint32_t spans = 0;
    bool closed = false;
    bool durable = false;
  };

  RollbackJournal(CoreRuntime& rt, int handle, std::string name, uint64_t nonce);
  void startBatch(Table& t, int table);
  bool append(std::vector<uint8_t>& frame);
  bool fail(int oscode);

  CoreRuntime& rt_;
  int handle_;
  std::string name_;
  uint64_t nonce_;
  int64_t end_;  // where the next frame goes
  std::vector<Table> tables_;
  bool failed_ = false;
  bool reported_ = false;
  int error_ = 0;
  uint64_t batches_ = 0;
};
