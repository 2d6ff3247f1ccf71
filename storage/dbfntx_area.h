// The "DBFNTX" driver, the default of every table the system opens: DBFDBT
// with index files (".ntx"). Without an index B-tree engine behind it yet it
// holds no orders: movement is in record order, and seek reports
// "Workarea not indexed".
#pragma once

#include "storage/dbt_area.h"

class DbfNtxArea : public DbtArea {
 public:
  explicit DbfNtxArea(Runtime& rt) : DbtArea(rt) {}
  std::string_view sysName() const override { return "DBFNTX"; }
  std::string_view orderExt() const override { return ".ntx"; }

  bool seek(bool soft, const Value& key, bool last) override;
};
