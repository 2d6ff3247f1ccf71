// The "DBFNTX" driver, the default of every table the system opens: DBFDBT
// with index files (".ntx", one order each; the B-tree engine is ntx::Index).
//
// A table keeps its open orders in the order they were opened; the
// controlling one decides goTop, goBottom and skipRaw (and so skip) and is
// searched by seek. Without a controlling order everything is the DBF
// driver's physical order. Every open order is kept current: goHot
// remembers each order's key of the record, goCold replaces it when it
// changed (or inserts the key of an appended record).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/dbt_area.h"
#include "storage/keyexpr.h"
#include "storage/ntx_index.h"

class DbfNtxArea : public DbtArea {
 public:
  explicit DbfNtxArea(CoreRuntime& rt) : DbtArea(rt) {}
  ~DbfNtxArea() override;
  std::string_view sysName() const override { return "DBFNTX"; }
  std::string_view orderExt() const override { return ".ntx"; }

  bool goBottom() override;
  bool goTop() override;
  bool seek(bool soft, const Value& key, bool last) override;
  bool skipRaw(long n) override;
  bool flush() override;
  bool goCold() override;
  bool goHot() override;
  bool close() override;

  bool orderListAdd(std::string_view name) override;
  bool orderListClear() override;
  bool orderListFocus(const Value& order, std::string& oldName) override;
  bool orderCreate(const OrderCreateInfo& info) override;
  int orderCount() const override { return int(orders_.size()); }

  // The controlling order's index (nullptr when none); for tests and tools.
  ntx::Index* controllingIndex() const { return focus_ ? orders_[size_t(focus_) - 1].index.get() : nullptr; }

 private:
  struct Order {
    std::unique_ptr<ntx::Index> index;
    std::unique_ptr<KeyExpr> expr;  // the stored form of the key text
    std::function<Value()> given;   // the expression handed to orderCreate
    std::string oldKey;             // the key before the record changed
    bool hasOldKey = false;
  };

  // The key expression's value on the current record, with this table's
  // area current while it is evaluated.
  Value evalKey(const Order& o);
  std::string keyOf(const Order& o) { return ntx::keyFromValue(evalKey(o), o.index->keyDesc()); }
  // Puts the order's position on the current record's key; false when the
  // record has none there (the phantom record, or a key not in the order).
  bool refresh(Order& o);
  bool build(Order& o, const OrderCreateInfo& info, ntx::KeyDesc desc, const std::string& bag);
  void closeOrders();

  std::vector<Order> orders_;
  int focus_ = 0;  // 1-based; 0 = no controlling order
  // A shared append wrote its blank record without its keys (goCold).
  bool pendingAppend_ = false;
};
