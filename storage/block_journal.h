// What a table's record blocks see of a rollback journal
// (storage/rollback_journal.h): each change, the bytes it overwrites and the
// bytes it writes, and the moment before the changed blocks go to the file,
// when the changes must be durable.
#pragma once

#include <cstdint>
#include <string>

class BlockJournal {
 public:
  virtual ~BlockJournal() = default;
  // `length` bytes at `offset` of record `recno` of table `table` are about
  // to change from `before` (as the file will have them until the change is
  // written) to `after`. Kept in memory until commitBatch().
  virtual void noteChange(int table, uint32_t recno, uint32_t offset, uint32_t length, const uint8_t* before,
                          const uint8_t* after) = 0;
  // Makes every change noted for `table` durable. The table writes its
  // changed blocks only after this answered true; false means they must
  // never reach the file. Reports nothing itself: the table reports the
  // failure (as a write error of fileName(), with error()) unless it is
  // being closed quietly.
  virtual bool commitBatch(int table) = 0;
  virtual const std::string& fileName() const = 0;
  // The OS code of the last failure.
  virtual int error() const = 0;
  // True once after a failure: the first table to meet it reports it; the
  // journal stays failed and later calls fail without another report.
  virtual bool takeFailureToReport() = 0;
  // The table is closing: its changes were all written and committed to
  // disk (`durable`), or not (a failure that was reported).
  virtual void tableClosed(int table, bool durable) = 0;
};
