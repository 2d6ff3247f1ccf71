// Undoing a pass that a rollback journal (storage/rollback_journal.h) shows
// to have been interrupted, so that its tables hold again exactly the bytes
// they held before it.
//
// inspect() reads the journal and checks the tables without changing
// anything:
//   - no journal, or one whose header is short or fails its checksum, or one
//     with no complete batch: no table byte was ever written under it (the
//     header and each batch are synced before the first table write they
//     cover). The file is deleted; Nothing.
//   - a table the journal names is held by another program (or the journal
//     itself is, by a run still going): Held, nothing touched.
//   - a table is missing, or its size, header length or record length is no
//     longer what the journal recorded, or a span lies outside it: Changed,
//     nothing touched. Undoing spans into a table that changed otherwise
//     could only corrupt it.
//   - otherwise Ready, the tables open for sole use.
// apply() then writes back the bytes of every batch, from the last to the
// first and each batch's spans in reverse order, so a record changed twice
// ends with the bytes it had first; commits the tables to disk; and deletes
// the journal (and syncs its directory). An interruption on the way leaves
// the journal: undoing writes absolute bytes, so the next run can undo the
// same spans again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"

class CoreRuntime;

class JournalRecovery {
 public:
  enum class State { Nothing, Held, Changed, Ready, Done, Failed };

  JournalRecovery(CoreRuntime& rt, std::string_view journalName);
  ~JournalRecovery();
  JournalRecovery(const JournalRecovery&) = delete;
  JournalRecovery& operator=(const JournalRecovery&) = delete;

  State inspect();
  // Ready -> Done, or Failed (error() and failedFile() tell where).
  State apply();

  // The tables the journal holds changes of, as they were opened (Ready,
  // Done).
  std::vector<std::string> tableNames() const;
  // The file behind Held, Changed or Failed.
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
    bool changed = false;  // some batch holds spans of it
    FileHandle file;
  };
  struct Batch {
    int64_t payloadAt = 0;  // offset of the payload in the journal
    uint32_t payloadLength = 0;
    int table = 0;
  };

  State refuse(State s, const std::string& file, int oscode = 0);
  bool readFrames();
  bool checkSpans(const Batch& b, std::vector<uint8_t>& payload);
  bool undo(const Batch& b, std::vector<uint8_t>& payload);
  void dropJournal();

  CoreRuntime& rt_;
  std::string name_;
  FileHandle journal_;
  int64_t journalSize_ = 0;
  std::vector<Table> tables_;
  std::vector<Batch> batches_;
  State state_ = State::Nothing;
  std::string failedFile_;
  int error_ = 0;
  uint64_t undone_ = 0;
};
