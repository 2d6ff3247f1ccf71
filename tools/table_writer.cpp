/*
 * Builds a table in steps and keeps it in table_ only when every step has worked, so a null table_
 * is the one failure state that add and close test.
 */
#include "tools/table_writer.h"

#include "runtime/runtime.h"
#include "storage/areas.h"
#include "storage/workarea.h"

TableWriter::TableWriter(Runtime& rt, const std::string& file, const std::vector<ColumnSpec>& columns) {
  auto table = workAreas(rt).drivers().make(rt, "DBF");
  if (!table) return;
  std::vector<FieldInfo> fields;
  for (const auto& c : columns) {
    FieldInfo f;
    f.name = c.name;
    f.type = c.type;
    f.raw = c.type;
    f.length = uint32_t(c.length);
    f.decimals = uint32_t(c.decimals);
    fields.push_back(f);
  }
  bool exists = false;
  if (table->exists(file, exists) && exists) table->drop(file);
  OpenInfo info;
  info.file = file;
  if (!table->createFields(fields) || !table->create(info)) return;
  table_ = std::move(table);
}

TableWriter::~TableWriter() { close(); }

void TableWriter::add(const std::vector<Value>& values, bool deleted) {
  if (!table_ || !table_->append(false)) return;
  // Field numbers start at 1, so values[0] goes to field 1; a nil value leaves its field as append
  // made it.
  for (size_t i = 0; i < values.size() && i < table_->fieldCount(); ++i)
    if (!values[i].isNil()) table_->putValue(int(i + 1), values[i]);
  if (deleted) table_->deleteRecord();
}

// Resetting table_ makes a second close answer false.
bool TableWriter::close() {
  if (!table_) return false;
  bool ok = table_->close();
  table_.reset();
  return ok;
}
