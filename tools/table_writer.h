// Writes a new table through our own table engine (the "DBF" driver), row by
// row. The sample data generator and the job's tests build their tables with
// it, so what they write is exactly what the engine itself would write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/value.h"

class Runtime;
class WorkArea;

struct ColumnSpec {
  std::string name;
  char type = 'C';  // C, N, D, L
  int length = 1;
  int decimals = 0;
};

class TableWriter {
 public:
  // Creates `file` (an existing file of that name is replaced) with the given
  // columns. Failures go to the runtime's error service; ok() then answers
  // false and every later call does nothing.
  TableWriter(Runtime& rt, const std::string& file, const std::vector<ColumnSpec>& columns);
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  bool ok() const { return table_ != nullptr; }
  // Appends one row; values go to the columns in order (fewer values leave
  // the rest blank). A deleted row carries the deletion mark.
  void add(const std::vector<Value>& values, bool deleted = false);
  // Writes the header and closes the file; the destructor does it too.
  bool close();

 private:
  std::unique_ptr<WorkArea> table_;
};
