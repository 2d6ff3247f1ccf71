// Undoing a pass that a rollback journal (storage/rollback_journal.h) shows
// to have been interrupted, so that its tables hold again exactly the bytes
// they held before it; and refusing, with every file left as it is, whenever
// that cannot be proved.
//
// inspect() reads the journal and checks the tables without changing
// anything:
//   - no journal: Nothing.
//   - a journal that is committed (the pass ended), or that names no table
//     or no change while every table it names is still what it was before
//     the pass (the pass was cut off before it wrote anything): it is ours
//     and means nothing; it is deleted, Nothing.
//   - the journal, or a table it names, is held by another program (a run
//     still at its pass, say): Held; one that may not be written: Denied.
//   - the journal is damaged: not a regular file (a directory, a link), not
//     a journal of this program or of this version of it, a frame that is
//     not whole or not consistent where the file goes on after it (only the
//     last frame can be torn, as each is synced before the next is written),
//     a table name that is not one of `tables` (a bare name in the current
//     directory): Damaged, nothing touched.
//   - a table is missing, its size, header or the bytes after its records
//     are not what they were, or a record is in none of the states the pass
//     can have left it in: Changed (changes() tells which tables, and how
//     many records), nothing touched. The states of a record are the bytes
//     before the pass, the bytes after each batch that changed it, and, page
//     by page of the file (4 KiB: a write cut short by a kill, the pages a
//     power cut kept), any mix of those; and undoing the pass must give
//     exactly the bytes the record had before it (its checksum in the table
//     frame), which also holds every record the pass did not change to what
//     it was.
//   - otherwise Ready, the tables open for sole use.
// apply() then writes back the bytes of every batch, from the last to the
// first and each batch's spans in reverse order, so a record changed twice
// ends with the bytes it had first; commits the tables to disk; and deletes
// the journal (and syncs its directory). An interruption on the way leaves
// the journal and the tables in states that are again among those above:
// the next run proves and undoes the same spans again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"

class CoreRuntime;

class JournalRecovery {
 public:
  enum class State { Nothing, Held, Denied, Changed, Damaged, Ready, Done, Failed };
  // Why a journal counts as damaged.
  enum class Damage { None, NotAFile, NotOurs, OtherVersion, Frames, Names };
  // A table that is not as the interrupted pass left it.
  struct Change {
    enum class Kind { Missing, Layout, Records };
    std::string name;
    Kind kind = Kind::Records;
    uint64_t records = 0;  // Records: how many
  };

  // `tables`: the only tables the journal may name.
  JournalRecovery(CoreRuntime& rt, std::string_view journalName, std::vector<std::string> tables);
  ~JournalRecovery();
  JournalRecovery(const JournalRecovery&) = delete;
  JournalRecovery& operator=(const JournalRecovery&) = delete;

  State inspect();
  // Ready -> Done, or Failed (error() and failedFile() tell where).
  State apply();

  // The tables the journal holds changes of, as it names them (Ready, Done).
  std::vector<std::string> tableNames() const;
  // The tables behind Changed.
  const std::vector<Change>& changes() const { return changes_; }
  Damage damage() const { return damage_; }
  // The file behind Held, Denied, Damaged or Failed.
  const std::string& failedFile() const { return failedFile_; }
  int error() const { return error_; }
  // Spans written back by apply() (for tests).
  uint64_t spansUndone() const { return undone_; }

 private:
  struct Table {
    std::string name;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint64_t size = 0;
    uint32_t records = 0;
    uint64_t headerSum = 0, tailSum = 0;
    size_t sumsAt = 0;     // where its record checksums lie in the journal's bytes
    bool changed = false;  // some batch holds spans of it
    FileHandle file;
  };
  struct Span {
    uint32_t recno;
    uint32_t offset, length;
    const uint8_t* before;  // then `length` bytes after
    uint32_t batch;
  };
  struct Batch {
    int table = 0;
    std::vector<Span> spans;
  };

  State refuse(State s, const std::string& file, int oscode = 0);
  State damaged(Damage d);
  bool dropJournal();
  bool validFrame(size_t pos, size_t& whole) const;
  bool readFrames();
  bool readTable(const uint8_t* p, uint32_t length);
  bool readBatch(const uint8_t* p, uint32_t length);
  bool allowed(const std::string& name) const;
  FileStatus verify(Table& t, uint32_t number);
  FileStatus undo(const Batch& b);

  CoreRuntime& rt_;
  std::string name_;
  std::vector<std::string> allowed_;
  FileHandle journal_;
  std::vector<uint8_t> bytes_;  // the whole journal
  uint64_t nonce_ = 0;
  std::vector<Table> tables_;
  std::vector<Batch> batches_;
  std::vector<Change> changes_;
  State state_ = State::Nothing;
  Damage damage_ = Damage::None;
  std::string failedFile_;
  int error_ = 0;
  uint64_t undone_ = 0;
};
