// The rollback journal of a pass that changes tables opened for sole use:
// what each table was before the pass, and every change the pass makes, are
// durable before the change is, so that the next run can put every byte
// back however this one ends (a kill, a power cut, a user break), and can
// prove first that the tables are still the ones the pass changed. Layout in
// storage/journal_format.h; the reading side, which undoes an interrupted
// pass, in storage/journal_recovery.h.
//
// The order of writes and syncs:
//   1. create(): the header (state open) is written to a temporary file
//      (temporaryName()), synced, and the file renamed to the journal's name,
//      which must not exist; then the directory is synced. So a journal is
//      never seen under its name without its whole header.
//   2. attach(): a table frame (name, size, layout, a checksum of the
//      header and of every record as they are now) is appended and synced
//      before the table's first change.
//   3. While the pass runs, each table keeps its changes, the bytes each
//      overwrites and the bytes it writes (noteChange()); before it writes
//      changed blocks to its file, it calls commitBatch(), which appends
//      them as one batch frame and syncs the journal. The table writes
//      nothing when that fails.
//   4. Closing a table writes its last batch the same way, then commits the
//      table's data to disk (tableClosed()).
//   5. finish(), once every attached table closed with its data on disk:
//      the header is rewritten with the state committed and synced (the
//      commit of the pass: from then on the journal means nothing to undo),
//      the file closed, deleted and its directory synced. A journal that is
//      left committed (a delete refused, a power cut before the directory
//      reached the disk) is removed by the next run.
// A run that ends without finish() (a user break, Quit, SIGTERM) still closes
// its tables through steps 3 and 4 and leaves the journal open for the next
// run to undo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "storage/block_journal.h"

class CoreRuntime;
class DbfArea;

class RollbackJournal : public BlockJournal, public std::enable_shared_from_this<RollbackJournal> {
 public:
  // Creates the journal `name` (converted like every file name) and makes
  // it durable. nullptr when it cannot; `oscode` tells why (80 when a
  // journal of that name is already there, or a temporary file that is not
  // a journal's) and `failedFile` which file.
  static std::shared_ptr<RollbackJournal> create(CoreRuntime& rt, std::string_view name, int& oscode,
                                                 std::string* failedFile = nullptr);
  // The temporary name a journal is written under until its header is
  // durable: the journal's name with the extension ".jrt".
  static std::string temporaryName(std::string_view name);
  ~RollbackJournal() override;
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  // Puts an open table under the journal: its frame is appended and synced
  // and the table notes every change from now on. False (error() set) when
  // the frame cannot be written, or the table is not open for sole use or
  // not in the current directory.
  bool attach(DbfArea& table);

  // BlockJournal
  void noteChange(int table, uint32_t recno, uint32_t offset, uint32_t length, const uint8_t* before,
                  const uint8_t* after) override;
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
  // Ends the pass: when complete(), commits the journal (step 5) and
  // deletes it. True once the commit is durable, whether or not the file
  // could be deleted (removed() tells); false (the journal left open, for
  // the next run to undo; error() set) otherwise.
  bool finish();
  bool removed() const { return removed_; }
  // Batches made durable so far (for tests and benchmarks).
  uint64_t batchesWritten() const { return batches_; }

 private:
  struct Table {
    std::vector<uint8_t> pending;  // frame head, batch head, spans; checksum room added when written
    uint32_t spans = 0;
    bool closed = false;
    bool durable = false;
  };

  RollbackJournal(CoreRuntime& rt, FileHandle file, std::string name, uint64_t nonce);
  bool writeTableFrame(DbfArea& table, const std::string& name, int number);
  void startBatch(Table& t, int table);
  bool write(const uint8_t* bytes, size_t n);
  bool append(std::vector<uint8_t>& frame);
  bool fail(int oscode);

  CoreRuntime& rt_;
  FileHandle file_;  // closed when the journal is done with, or with the object
  std::string name_;
  uint64_t nonce_;
  int64_t end_;  // where the next frame goes
  std::vector<Table> tables_;
  bool failed_ = false;
  bool reported_ = false;
  bool removed_ = false;
  int error_ = 0;
  uint64_t batches_ = 0;
};
