// Shared fixture of the table-engine tests: a fresh directory, a runtime
// with the work areas installed, and recorded error reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "os/portable/fixed_clock.h"
#include "runtime/runtime.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"
#include "tests/support/testing.h"

inline FieldInfo fld(const char* name, char type, uint32_t len, uint32_t dec = 0) {
  FieldInfo f;
  f.name = name;
  f.type = type;
  f.raw = type;
  f.length = len;
  f.decimals = dec;
  return f;
}

class StorageTest : public ::testing::Test {
 protected:
  StorageTest() : errs(recordErrors(rt)) { installStorage(rt); }

  // Creates a table file through the DBF driver and closes it.
  void create(const std::string& file, const std::vector<FieldInfo>& fields) {
    DbfArea t(rt);
    for (const auto& f : fields) ASSERT_TRUE(t.addField(f)) << f.name;
    OpenInfo info;
    info.file = file;
    ASSERT_TRUE(t.create(info));
    ASSERT_TRUE(t.close());
  }

  // Opens `file` in the current area and appends one record per row, each a
  // list of values for the fields in order.
  void fill(const std::string& file, const std::vector<std::vector<Value>>& rows) {
    ASSERT_TRUE(DBUSEAREA(rt, false, "", file));
    auto* t = static_cast<DbfArea*>(static_cast<WorkAreas&>(*rt.areas).cur());
    for (const auto& row : rows) {
      ASSERT_TRUE(t->append(false));
      for (size_t i = 0; i < row.size(); ++i) ASSERT_TRUE(t->putValue(int(i + 1), row[i]));
    }
    DBCLOSEAREA(rt);
  }

  WorkArea* cur() { return static_cast<WorkAreas&>(*rt.areas).cur(); }

  // Codes of the recorded reports, as "SUBSYSTEM/gencode/subcode".
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& r : errs.reports)
      out.push_back(r.subsystem + "/" + std::to_string(r.gencode) + "/" + std::to_string(r.subcode));
    return out;
  }

  TempDir dir;
  // Tables written here carry this date.
  os::FixedClock clock{{2024, 1, 31, 14, 30, 5}};
  Runtime rt{nullptr, os::defaultFileSystem(), clock};
  RecordingErrors& errs;
};
