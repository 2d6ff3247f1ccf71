#include "storage/dbfntx_area.h"

#include <algorithm>

#include "core/core_runtime.h"
#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "storage/ntx_build.h"

namespace {

constexpr int kSubKeyValue = 1026;
constexpr int kSubNotIndexed = 1201;

// Makes a table's area current for the life of the object, when the table
// stands in the registry's area.
class CurrentArea {
 public:
  CurrentArea(CoreRuntime& rt, const WorkArea* table) : w_(dynamic_cast<AreaSelection*>(rt.areas.get())) {
    if (!w_ || w_->at(table->areaNumber()) != table) {
      w_ = nullptr;
      return;
    }
    prev_ = w_->current();
    w_->select(table->areaNumber());
  }
  ~CurrentArea() {
    if (w_) w_->select(prev_);
  }
  CurrentArea(const CurrentArea&) = delete;
  CurrentArea& operator=(const CurrentArea&) = delete;

 private:
  AreaSelection* w_;
  int prev_ = 0;
};

bool indexable(const Value& v) { return v.isChar() || v.isNumber() || v.isDate() || v.isLogical(); }

}  // namespace

DbfNtxArea::~DbfNtxArea() {
  if (isOpen()) {
    // A pending key still goes in; the index engine and the key expression
    // report to the runtime directly, so reports are withheld, not just
    // this area's.
    quiet_ = true;
    WithheldReports withheld(rt_);
    try {
      goCold();
    } catch (...) {
    }
  }
  closeOrders();
}

Value DbfNtxArea::evalKey(const Order& o) {
  CurrentArea here(rt_, this);
  if (o.given) return o.given();
  return o.expr ? o.expr->eval(rt_, *this) : Value();
}

void DbfNtxArea::closeOrders(bool park) {
  parked_ = ParkedAnswers{};
  answered_ = nullptr;
  for (auto& o : orders_) {
    if (park && o.answers && o.index && !parked_.answers) {
      ntx::Pager& pg = o.index->pager();
      parked_.fileName = o.index->fileName();
      parked_.keyText = o.index->keyText();
      parked_.header = pg.header();
      parked_.size = sizeOrNone(rt_.files.size(pg.handle()));
      parked_.answers = std::move(o.answers);
    }
    if (o.index) o.index->close();
  }
  orders_.clear();
  focus_ = 0;
}

void DbfNtxArea::dropAnswers() {
  if (parked_.answers) parked_ = ParkedAnswers{};
  answered_ = nullptr;
  for (auto& o : orders_) o.answers.reset();
}

bool DbfNtxArea::refresh(Order& o) {
  if (!positioned_ || recNo_ > count_) {
    o.index->resetPosition();
    return false;
  }
  if (o.index->positioned() && o.index->recno() == recNo_) return true;
  return o.index->findRecord(keyOf(o), recNo_) == ntx::Status::Ok;
}

// --- movement in index order --------------------------------------------------

bool DbfNtxArea::goTop() {
  if (!focus_) return DbtArea::goTop();
  if (!goCold()) return false;
  ntx::Index& idx = *orders_[size_t(focus_) - 1].index;
  ntx::Status st = idx.goTop();
  if (st == ntx::Status::Failed) return false;
  top_ = true;
  bottom_ = false;
  if (!goTo(st == ntx::Status::Ok ? idx.recno() : 0)) return false;
  return skipFilter(1);
}

bool DbfNtxArea::goBottom() {
  if (!focus_) return DbtArea::goBottom();
  if (!goCold()) return false;
  if (shared_) recount();
  ntx::Index& idx = *orders_[size_t(focus_) - 1].index;
  ntx::Status st = idx.goBottom();
  if (st == ntx::Status::Failed) return false;
  top_ = false;
  bottom_ = true;
  if (!goTo(st == ntx::Status::Ok ? idx.recno() : 0)) return false;
  return skipFilter(-1);
}

bool DbfNtxArea::skipRaw(long n) {
  if (n == 0 || !focus_) return DbtArea::skipRaw(n);
  if (!goCold()) return false;
  Order& o = orders_[size_t(focus_) - 1];
  ntx::Index& idx = *o.index;
  // One read lock over the refresh and the steps: what another program
  // changes in between would otherwise move the ground under the position.
  auto readLock = idx.readLock();
  if (!readLock) return false;
  long steps = n > 0 ? n : -n;
  if (!refresh(o)) {
    if (n > 0) return goTo(0);
    // Backwards from the phantom record: the last key is the first step.
    ntx::Status st = idx.goBottom();
    if (st == ntx::Status::Failed) return false;
    if (st == ntx::Status::None) return goTo(0);
    --steps;
  }
  for (; steps > 0; --steps) {
    ntx::Status st = n > 0 ? idx.skipNext() : idx.skipPrev();
    if (st == ntx::Status::Failed) return false;
    if (st == ntx::Status::None) {
      if (n > 0) return goTo(0);
      st = idx.goTop();
      if (st == ntx::Status::Failed) return false;
      if (!goTo(st == ntx::Status::Ok ? idx.recno() : 0)) return false;
      bof_ = true;
      return true;
    }
  }
  return goTo(idx.recno());
}

bool DbfNtxArea::seek(bool soft, const Value& value, bool last) {
  if (!focus_) return seekKey(soft, {}, last);
  return seekKey(soft, ntx::searchKey(value, orders_[size_t(focus_) - 1].index->keyDesc()), last);
}

bool DbfNtxArea::seekText(bool soft, std::string_view text) {
  if (!focus_) return seekKey(soft, {}, false);
  const ntx::KeyDesc& d = orders_[size_t(focus_) - 1].index->keyDesc();
  if (d.type != 'C') return seek(soft, Value(std::string(text)), false);
  return seekKey(soft, text.substr(0, size_t(d.length)), false);
}

bool DbfNtxArea::seekKey(bool soft, std::string_view key, bool last) {
  answered_ = nullptr;
  if (!goCold()) return false;
  if (!focus_) {
    report(EG_NOORDER, kSubNotIndexed, {}, 0, false, true);
    return false;
  }
  Order& o = orders_[size_t(focus_) - 1];
  ntx::Index& idx = *o.index;
  top_ = bottom_ = eof_ = false;
  if (o.answers && !soft && !last && key.size() == o.answers->textLength() && rt_.settings.on(SET_DELETED)) {
    // The record the tree and the deleted filter would reach, or none.
    uint32_t hit = 0;
    const uint8_t* payload = o.answers->find(reinterpret_cast<const uint8_t*>(key.data()), hit);
    idx.resetPosition();  // a later skip finds the record's key first
    if (!goTo(hit)) return false;
    found_ = hit != 0;
    answered_ = payload;
    if (positioned_ || count_ != 0) bof_ = false;
    return true;
  }
  bool matched = false;
  ntx::Status st = idx.seek(key, last, matched);
  if (st == ntx::Status::Failed) {
    goTo(0);
    return false;
  }
  bool isFound = false;
  if (st != ntx::Status::Ok || (!matched && !soft)) {
    if (!goTo(0)) return false;
  } else {
    uint32_t hit = idx.recno();
    if (!goTo(hit) || !skipFilter(last ? -1 : 1)) return false;
    if (matched && positioned_)
      isFound = recNo_ == hit || (refresh(o) && idx.currentMatches(key));
    if (!isFound && !soft && !goTo(0)) return false;
  }
  found_ = isFound;
  if (positioned_ || count_ != 0) bof_ = false;
  return true;
}

// --- keeping the orders current -------------------------------------------------

bool DbfNtxArea::goHot() {
  if (!DbtArea::goHot()) return false;
  for (auto& o : orders_) {
    o.oldKey = keyOf(o);
    o.hasOldKey = true;
  }
  return true;
}

bool DbfNtxArea::goCold() {
  bool wasChanged = changed_;
  bool wasAppended = appended_;
  uint32_t rec = recNo_;
  // A changed record may change what a seek finds.
  if (wasChanged) dropAnswers();
  if (!DbtArea::goCold()) return false;
  if (orders_.empty()) {
    pendingAppend_ = false;
    return true;
  }
  if (wasChanged && wasAppended && shared_) {
    // A shared append writes its blank record at once; its key goes in
    // when the record is written with its values, at the next goCold.
    pendingAppend_ = true;
    return true;
  }
  if (!wasChanged && !pendingAppend_) return true;
  bool isNew = wasAppended || pendingAppend_;
  pendingAppend_ = false;
  bool ok = true;
  for (auto& o : orders_) {
    std::string key = keyOf(o);
    bool had = o.hasOldKey && !isNew;
    o.hasOldKey = false;
    if (had && key == o.oldKey) continue;
    auto lock = o.index->writeLock();
    if (!lock) {
      ok = false;
      continue;
    }
    if (had) {
      ntx::Status st = o.index->remove(o.oldKey, rec);
      // A remark for whoever looks into the index later, not a question
      // for the user: the change goes on.
      if (st == ntx::Status::None && !quiet_)
        rt_.noteInErrorLog("ntxGoCold: Cannot find current key. " + std::to_string(rec));
      if (st == ntx::Status::Failed) ok = false;
    }
    if (o.index->insert(key, rec) == ntx::Status::Failed) ok = false;
    if (!lock.release()) ok = false;
    o.index->resetPosition();
  }
  return ok;
}

bool DbfNtxArea::flush() {
  bool ok = DbtArea::flush();
  bool hard = rt_.settings.on(SET_HARDCOMMIT);
  for (auto& o : orders_) ok = o.index->flush(hard) && ok;
  return ok;
}

bool DbfNtxArea::close() {
  bool ok = !isOpen() || goCold();
  closeOrders();
  return DbtArea::close() && ok;
}

// --- the order list ------------------------------------------------------------------

bool DbfNtxArea::orderListClear() {
  bool ok = goCold();
  closeOrders(true);
  return ok;
}

bool DbfNtxArea::orderListFocus(const Value& order, std::string& oldName) {
  oldName = focus_ ? orders_[size_t(focus_) - 1].index->tagName() : std::string();
  if (order.isNumber()) {
    double n = order.num();
    focus_ = n >= 1 && n <= double(orders_.size()) ? int(n) : 0;
  } else if (order.isChar()) {
    std::string want = UPPER(ALLTRIM(order.str()));
    focus_ = 0;
    for (size_t i = 0; i < orders_.size(); ++i)
      if (orders_[i].index->tagName() == want) focus_ = int(i + 1);
  }
  return true;
}

bool DbfNtxArea::orderListAdd(std::string_view name) {
  if (!goCold()) return false;
  if (name.empty()) return false;
  ntx::OpenOptions oo;
  oo.readOnly = readOnly_;
  oo.shared = shared_;
  oo.lockScheme = lockScheme_;
  oo.acceptTexts = [this](const std::string& key, const std::string& forText) {
    return KeyExpr::compile(key, this) && (forText.empty() || KeyExpr::compile(forText, this));
  };
  ntx::OpenFailure why = ntx::OpenFailure::None;
  std::unique_ptr<ntx::Index> idx = ntx::Index::open(rt_, name, oo, &why);
  if (!idx) {
    if (why == ntx::OpenFailure::Open) closeOrders();
    return false;
  }
  Order o;
  o.expr = KeyExpr::compile(idx->keyText(), this);
  char type = 'C';
  if (int f = o.expr->singleField()) {
    type = field(size_t(f)).type;
  } else {
    type = evalKey(o).typeLetter();
  }
  idx->setKeyType(type == 'N' || type == 'D' || type == 'L' ? type : 'C');
  if (idx->scheme4()) lockScheme_ = 4;
  // The answers of the order cleared last go with it when this is its file
  // as it was left.
  const ntx::Header& h = idx->pager().header();
  const ntx::Header& was = parked_.header;
  if (parked_.answers && idx->fileName() == parked_.fileName && idx->keyText() == parked_.keyText &&
      h.signature == was.signature && h.counter == was.counter && h.root == was.root &&
      h.freeHead == was.freeHead && h.keyLength == was.keyLength && !h.unique && !h.descending && !h.custom &&
      !h.hasFor() && parked_.size >= 0 && sizeOrNone(rt_.files.size(idx->pager().handle())) == parked_.size &&
      type == 'C')
    o.answers = std::move(parked_.answers);
  parked_ = ParkedAnswers{};
  o.index = std::move(idx);
  orders_.push_back(std::move(o));
  if (focus_ == 0) {
    focus_ = int(orders_.size());
    return goTop();
  }
  return true;
}

// --- creating an order ------------------------------------------------------------------

bool DbfNtxArea::orderCreate(const OrderCreateInfo& info) {
  // A request is for this build only, whatever becomes of it.
  AnswerRequest request = std::move(request_);
  request_ = AnswerRequest{};
  if (!goCold()) return false;
  orderListClear();
  parked_ = ParkedAnswers{};
  Order o;
  o.expr = KeyExpr::compile(info.keyText, this);
  o.given = info.keyExpr;
  if (!o.given && !o.expr) {
    report(EG_CORRUPTION, EDB_CORRUPT, {}, 0, false, false, info.keyText);
    return false;
  }
  // The key's type and length come from its value on a blank record.
  uint32_t was = recNo_;
  if (!goTo(0)) return false;
  Value blank = evalKey(o);
  ntx::KeyDesc desc;
  bool typeOk = ntx::keyDescOf(blank, desc);
  if (!typeOk || desc.length == 0) {
    goTo(was);
    report(typeOk ? EG_DATAWIDTH : EG_DATATYPE, kSubKeyValue, {}, 0, false, false, info.keyText);
    return false;
  }
  std::string bag = info.bag;
  if (bag.empty()) {
    size_t dot = dataName_.find_last_of('.');
    size_t slash = dataName_.find_last_of('/');
    bag = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dataName_.substr(0, dot)
                                                                                    : dataName_;
  }
  if (!build(o, info, desc, bag, request)) {
    goTo(0);
    return false;
  }
  orders_.push_back(std::move(o));
  focus_ = 1;
  if (!goTo(0)) return false;
  return goTop();
}

bool DbfNtxArea::build(Order& o, const OrderCreateInfo& info, ntx::KeyDesc desc, const std::string& bag,
                       const AnswerRequest& request) {
  ntx::CreateOptions co;
  co.fileName = bag;
  co.keyText = info.keyText;
  co.tagName = info.tag;
  co.key = desc;
  co.unique = info.unique;
  co.lockScheme4 = lockScheme_ == 4;
  co.recordCount = count_;
  // The build reads the file itself, so it must hold every change.
  if (!writeBackBlocks()) return false;
  std::unique_ptr<ntx::Builder> b = ntx::Builder::start(rt_, co);
  if (!b) return false;
  auto abandon = [&] {
    std::string name = b->fileName();
    b.reset();
    rt_.files.erase(name);  // a file without a header would only be refused later
    return false;
  };
  // A key of character fields, texts and STR(RECNO(), n) is made straight
  // from the record bytes. The expression handed over with the key text
  // (when there is one) is the text's own; the first record checks that
  // both give the same key before the bytes take over.
  std::vector<KeyExpr::Piece> pieces;
  bool direct = desc.type == 'C' && o.expr && o.expr->pieces(*this, pieces);
  bool checked = false;
  std::string key;
  std::unique_ptr<ntx::SeekAnswers> answers = answersFor(info, desc, request);
  // A live record is offered to the answers with its full key.
  auto offer = [&](const std::string& made, const uint8_t* record, uint32_t recno) {
    if (record[0] == '*' || record[0] == 'D') return;
    const std::string& full = made.size() == size_t(desc.length) ? made : (key = ntx::keyFromText(made, desc.length));
    if (uint8_t* payload = answers->offer(reinterpret_cast<const uint8_t*>(full.data()), recno))
      request.payload(record, payload);
  };
  // The records are read straight from the file in large chunks, not
  // through the record blocks.
  uint32_t per = std::max<uint32_t>(1, 65535u / recLen_);
  std::vector<uint8_t> chunk(size_t(per) * recLen_);
  for (uint32_t first = 1; first <= count_ && count_ != 0; first += per) {
    uint32_t k = std::min<uint32_t>(per, count_ - first + 1);
    int64_t want = int64_t(k) * recLen_;
    const os::IoResult read =
        rt_.files.readAt(data_, int64_t(hdrLen_) + int64_t(first - 1) * recLen_, chunk.data(), want);
    if (read.bytes != want) {
      report(EG_READ, EDB_READ, dataName_, read.error);
      return abandon();
    }
    for (uint32_t i = 0; i < k; ++i) {
      const uint8_t* record = chunk.data() + size_t(i) * recLen_;
      if (direct && checked) {
        KeyExpr::makeKey(pieces, record, first + i, key);
        b->add(key, first + i);
        if (answers) offer(key, record, first + i);
        continue;
      }
      loadRecord(first + i, record);
      Value v = evalKey(o);
      if (!indexable(v)) {
        report(EG_DATATYPE, kSubKeyValue, {}, 0, false, false, info.keyText);
        return abandon();
      }
      std::string made = ntx::keyFromValue(v, desc);
      if (direct && !checked) {
        KeyExpr::makeKey(pieces, record, first + i, key);
        direct = ntx::keyFromText(key, desc.length) == made;
        checked = true;
      }
      b->add(made, first + i);
      if (answers) offer(made, record, first + i);
    }
    rt_.checkBreak();
    if (b->sortFailed()) return abandon();
    if (first > 0xFFFFFFFFu - per) break;
  }
  o.index = b->finish();
  if (!o.index && b->sortFailed()) return abandon();
  if (o.index && answers && answers->built()) o.answers = std::move(answers);
  return o.index != nullptr;
}

std::unique_ptr<ntx::SeekAnswers> DbfNtxArea::answersFor(const OrderCreateInfo& info, const ntx::KeyDesc& desc,
                                                         const AnswerRequest& r) {
  if (!r.payload || shared_ || desc.type != 'C' || info.unique) return nullptr;
  return ntx::SeekAnswers::make(r.textLength, uint32_t(desc.length), r.payloadLength, count_, r.maxBytes);
}
