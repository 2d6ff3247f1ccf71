// The "DBFDBT" driver: DBF with memo files (".dbt"). The memo file itself is
// not handled yet: a table with memo fields opens, and reading or assigning a
// memo field is a data-type error, as without a memo driver. The memo hooks
// of DbfArea (createMemoFile, openMemoFile, getMemo, putMemo, closeMemoFile,
// headerVersion) are where the memo file work goes.
#pragma once

#include "storage/dbf_area.h"

class DbtArea : public DbfArea {
 public:
  explicit DbtArea(Runtime& rt) : DbfArea(rt) {}
  std::string_view sysName() const override { return "DBFDBT"; }
  std::string_view memoExt() const override { return ".dbt"; }

 protected:
  // Lets tables with memo fields open so their other fields stay usable.
  bool openMemoFile() override { return true; }
};
