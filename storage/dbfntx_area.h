// The "DBFNTX" driver, the default of every table the system opens: DBFDBT
// with index files (".ntx", one order each; the B-tree engine is ntx::Index).
//
// A table keeps its open orders in the order they were opened; the
// controlling one decides goTop, goBottom and skipRaw (and so skip) and is
// searched by seek. Without a controlling order everything is the DBF
// driver's physical order. Every open order is kept current: goHot
// remembers each order's key of the record, goCold replaces it when it
// changed (or inserts the key of an appended record).
//
// A table opened for sole use can be asked to answer the seeks of texts of
// one length from a table made while the order is built (storage/
// ntx_answers.h) instead of the tree: for a caller that seeks once per row
// of another table. The answers stay right as long as nothing changes: any
// change of a record drops them, and they follow the order only to the same
// file opened again at once (orderListClear, then orderListAdd of that file
// untouched in between; nobody else can have rebuilt it, since only a
// program that holds the table maintains its indexes, and this one holds it
// for sole use). The index file is written exactly as without them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/dbt_area.h"
#include "storage/keyexpr.h"
#include "storage/ntx_answers.h"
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
  // seek(soft, text, false) for a text in hand, without making a Value;
  // the same positioning, flags and reports.
  bool seekText(bool soft, std::string_view text);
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

  // What the answers of the next built order keep: seeks of texts of
  // `textLength` bytes, and for each found record the `payloadLength`
  // bytes that `payload` takes from its bytes (the whole record, deletion
  // mark first) as the build reads it.
  struct AnswerRequest {
    uint32_t textLength = 0;
    uint32_t payloadLength = 0;
    std::function<void(const uint8_t* record, uint8_t* payload)> payload;
    size_t maxBytes = kMostAnswerBytes;
  };
  static constexpr size_t kMostAnswerBytes = 8u * 1024 * 1024;
  // The next orderCreate makes the answers, when the table is held for sole
  // use and the order is an ascending, not unique order of a character key
  // without a FOR condition, and they fit in maxBytes; otherwise nothing.
  void requestSeekAnswers(AnswerRequest request) { request_ = std::move(request); }
  // Whether the controlling order answers seeks from its table.
  bool answersSeeks() const { return focus_ && orders_[size_t(focus_) - 1].answers != nullptr; }
  // A seek of `text` is likely soon: when the answers will give it, their
  // memory is asked for now. Changes nothing.
  void prefetchSeek(std::string_view text) const {
    if (focus_ && orders_[size_t(focus_) - 1].answers) {
      const ntx::SeekAnswers& a = *orders_[size_t(focus_) - 1].answers;
      if (text.size() == a.textLength()) a.prefetch(reinterpret_cast<const uint8_t*>(text.data()));
    }
  }
  // After a seek that the answers gave: the payload of the record found
  // (nullptr when the seek went through the tree or found nothing).
  const uint8_t* answeredPayload() const { return answered_; }

 private:
  struct Order {
    std::unique_ptr<ntx::Index> index;
    std::unique_ptr<KeyExpr> expr;  // the stored form of the key text
    std::function<Value()> given;   // the expression handed to orderCreate
    std::string oldKey;             // the key before the record changed
    bool hasOldKey = false;
    std::unique_ptr<ntx::SeekAnswers> answers;
  };
  // The answers of a cleared order, with what its file looked like, until
  // the same file is opened again (or anything else happens).
  struct ParkedAnswers {
    std::unique_ptr<ntx::SeekAnswers> answers;
    std::string fileName, keyText;
    ntx::Header header;
    int64_t size = -1;
  };

  // The key expression's value on the current record, with this table's
  // area current while it is evaluated.
  Value evalKey(const Order& o);
  std::string keyOf(const Order& o) { return ntx::keyFromValue(evalKey(o), o.index->keyDesc()); }
  // Puts the order's position on the current record's key; false when the
  // record has none there (the phantom record, or a key not in the order).
  bool refresh(Order& o);
  bool build(Order& o, const OrderCreateInfo& info, ntx::KeyDesc desc, const std::string& bag,
             const AnswerRequest& request);
  // The seek after the value became search bytes.
  bool seekKey(bool soft, std::string_view key, bool last);
  // Closes the orders; the answers of one go to parked_ when `park`.
  void closeOrders(bool park = false);
  void dropAnswers();
  // The answers the build offers records to, when asked for and possible.
  std::unique_ptr<ntx::SeekAnswers> answersFor(const OrderCreateInfo& info, const ntx::KeyDesc& desc,
                                               const AnswerRequest& request);

  std::vector<Order> orders_;
  AnswerRequest request_;
  ParkedAnswers parked_;
  const uint8_t* answered_ = nullptr;
  int focus_ = 0;  // 1-based; 0 = no controlling order
  // A shared append wrote its blank record without its keys (goCold).
  bool pendingAppend_ = false;
};
