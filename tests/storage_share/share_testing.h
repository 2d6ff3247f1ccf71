// Fixture of the sharing tests: a table T.DBF (NAME C(10), NUM N(5)) with
// ten records named K01..K10, opened shared here and by the agent process.
#pragma once

#include <string>

#include "core/settings.h"
#include "storage/dbf_area.h"
#include "storage/dbf_format.h"
#include "tests/storage/storage_testing.h"
#include "tests/storage_share/share_agent_posix.h"

constexpr uint64_t kP = 1000000000ull;  // base position of lock scheme 1

class ShareTest : public StorageTest {
 protected:
  void SetUp() override {
    create("t", {fld("NAME", 'C', 10), fld("NUM", 'N', 5)});
    std::vector<std::vector<Value>> rows;
    for (int i = 1; i <= 10; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "K%02d", i);
      rows.push_back({Value(std::string(name)), Value(i)});
    }
    fill("t", rows);
  }
  // Opens the table shared in the current area.
  void openShared(const std::string& file = "t", const std::string& alias = {}) {
    ASSERT_TRUE(DBUSEAREA(rt, false, "", file, alias, Value(true))) << ::testing::PrintToString(codes());
  }
  DbfArea& table() { return *static_cast<DbfArea*>(cur()); }
  std::string name() { return TRIM(fieldGet(rt, "FIELD", "NAME").str()); }
  // From this process, through a fresh open of the file.
  std::string probe(uint64_t offset, uint64_t length, const std::string& file = "t.dbf") {
    return probeLock(file, offset, length);
  }
  static std::string heldAt(uint64_t start, uint64_t length) {
    return "held " + std::to_string(start) + " " + std::to_string(length);
  }
};
