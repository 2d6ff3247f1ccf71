#include "job/zmien_indeks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "core/plus.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbfntx_area.h"

namespace {

// NEW_INDEKS != " " under the comparison rule for texts: true exactly when the
// code does not begin with a blank, so a leading blank means "no new code".
bool givesNewCode(Runtime& rt, std::string_view code) { return !textEquals(code, " ", rt.settings.on(SET_EXACT)); }

bool givesNewCode(Runtime& rt, const Value& code) {
  return code.isChar() && givesNewCode(rt, std::string_view(code.str()));
}

Value joined(Runtime& rt, std::initializer_list<Value> parts) {
  Value out = Value("");
  for (const Value& v : parts) out = plus(rt, out, v);
  return out;
}

// What the pass needs of a found mapping record, kept with each answer of
// the mapping's seeks: a byte of flags, then NEW_INDEKS.
enum AnswerFlags : uint8_t {
  kSwwEmpty = 1,         // no duplicate mark
  kNewCode = 2,          // NEW_INDEKS gives a new code, SET EXACT off
  kNewCodeExact = 4,     // the same with SET EXACT on
};

// One row the general way: every name looked up, every text a Value. It is
// the pass as written; the fast row below must behave exactly like it.
void generalRow(Runtime& rt, Proc& p) {
  const Value area1("1"), area2("2");
  p.at(__LINE__);
  // The seek text is aaa->MAG + aaa->INDEKS; area 2 is still current here,
  // so reading them before the switch reads the same fields.
  Value key = plus(rt, fieldGet(rt, "FIELD", "MAG"), fieldGet(rt, "FIELD", "INDEKS"));
  DBSELECTAREA(rt, area1);
  DBSEEK(rt, key);
  if (FOUND(rt)) {
    Value newIndeks = fieldGet(rt, "MAPKOD", "NEW_INDEKS");
    if (givesNewCode(rt, newIndeks)) {
      if (EMPTY(fieldGet(rt, "", "SWW"))) {
        p.at(__LINE__);
        DBSELECTAREA(rt, area2);
        fieldPut(rt, "FIELD", "INDEKS", newIndeks);
        // The code as stored (cut to the field), then the new code in full.
        rt.out.qout(rt, {joined(rt, {Value("zmieniam "), fieldGet(rt, "", "INDEKS"), Value(" <- "), newIndeks})});
      } else {
        // Held back by the duplicate mark: say so and give the user a
        // moment to read it.
        p.at(__LINE__);
        rt.out.qout(rt, {joined(rt, {Value("zmieniam "), fieldGet(rt, "", "INDEKS"), Value(" <- "), newIndeks,
                                     Value("       NIE ZMIENIE")})});
        INKEY(rt, 1);
      }
    }
  }
  p.at(__LINE__);
  DBSELECTAREA(rt, area2);
  DBSKIP(rt, 1);
}

// What a found mapping record gives the pass, worked out from its bytes the
// first time the record is found and then kept by record number: one state
// byte and the new code per record. The records of a 100,000-row mapping
// table (6 MB) would otherwise be reached at random once per target row,
// missing the caches each time; the kept answers take a sixth of that and
// the records are read once each.
class FoundAnswers {
 public:
  enum State : uint8_t { kUnknown, kNoCode, kChanges, kHeldBack };

  // Room for records 1..count with new codes of `codeLength` bytes; none
  // (every record read each time) when that would take more than kMostBytes.
  void start(uint32_t count, uint32_t codeLength, bool exact) {
    stride_ = size_t(codeLength) + 1;
    exact_ = exact;
    if (uint64_t(count) * stride_ <= kMostBytes) bytes_.assign(size_t(count) * stride_, kUnknown);
  }
  // Forgets every answer: the mapping table may have changed.
  void drop() {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }
  // The entry of record n (its state byte, then the new code), nullptr when
  // not kept. The answers hold for one setting of SET EXACT, which decides
  // whether a code gives a new code.
  uint8_t* entry(uint32_t n, bool exact) {
    if (exact != exact_) {
      std::fill(bytes_.begin(), bytes_.end(), uint8_t(kUnknown));
      exact_ = exact;
    }
    return n != 0 && size_t(n) * stride_ <= bytes_.size() ? &bytes_[size_t(n - 1) * stride_] : nullptr;
  }

 private:
  static constexpr uint64_t kMostBytes = 8u * 1024 * 1024;
  std::vector<uint8_t> bytes_;
  size_t stride_ = 1;
  bool exact_ = false;
};

// The same row straight from the record bytes, once the tables and fields
// are known to be what the general row would find: the target table in area
// 2 (current) with character fields MAG and INDEKS, the mapping table in
// area 1 under the alias MAPKOD with character fields NEW_INDEKS, SWW and
// INDEKS. Then no name is looked up, no field becomes a Value and no text
// is allocated per row; the seek, the store, the line and the skip are the
// same operations. Anything else (a missing field, a field of another type,
// a record that could not be read) leaves every row to the general way,
// which reports it as it always did.
class FastRows {
 public:
  // Checks the tables and fields without reporting anything.
  bool resolve(Runtime& rt) {
    WorkAreas& w = workAreas(rt);
    areas_ = &w;
    service_ = rt.areas.get();
    target_ = dynamic_cast<DbfArea*>(w.at(2));
    mapping_ = dynamic_cast<DbfNtxArea*>(w.at(1));
    if (!target_ || !mapping_ || w.current() != 2 || w.areaOf("MAPKOD", false) != 1) return false;
    if (!(field(*target_, "MAG", tMag_) && field(*target_, "INDEKS", tIndeks_) &&
          field(*mapping_, "NEW_INDEKS", mNew_) && field(*mapping_, "SWW", mSww_) &&
          field(*mapping_, "INDEKS", mIndeks_)))
      return false;
    // The answers made with the index give, for a found record, its flags
    // and new code (askForPassAnswers); they answer seeks of the length of
    // the mapping's MAG + INDEKS, which with equal widths is every seek.
    answered_ = mapping_->answersSeeks() && field(*mapping_, "MAG", mMag_) && tMag_.length == mMag_.length &&
                tIndeks_.length == mIndeks_.length;
    // Otherwise the seeks land on mapping records at random: their deletion
    // marks and what they give are kept, so that each is read once. Not for
    // a shared table, whose records another program may change during the
    // pass.
    if (!answered_ && !mapping_->isShared()) {
      mapping_->keepDeletionMarks();
      answers_.start(mapping_->count(), mNew_.length, rt.settings.on(SET_EXACT));
    }
    return true;
  }

  // The general row takes over: what it does is not seen here.
  void generalRowRan() { answers_.drop(); }
  // Whether the last row's seek was answered from the table made with the
  // index.
  bool lastAnswered() const { return lastAnswered_; }

  // False when the row is not one for the fast way (the tables changed
  // under it, or the target record is not read): the general row takes it.
  bool row(Runtime& rt, Proc& p) {
    // The registry found once (workAreas() asks the runtime's service for
    // its type each time), as long as the runtime keeps the same one.
    if (rt.areas.get() != service_) return false;
    WorkAreas& w = *areas_;
    if (w.at(2) != target_ || w.at(1) != mapping_ || w.current() != 2 || !target_->recordValid()) return false;
    p.at(__LINE__);
    lastAnswered_ = false;
    const uint8_t* t = target_->recordBytes();
    std::string_view key = seekText(t, key_);
    if (answered_) {
      // The next row's answer is fetched from memory while this row is
      // worked on: the answers are reached at random, one per row.
      if (const uint8_t* next = target_->heldRecord(target_->recNo() + 1))
        mapping_->prefetchSeek(seekText(next, nextKey_));
    }
    w.select(1);
    mapping_->seekText(rt.settings.on(SET_SOFTSEEK), key);
    if (mapping_->found()) {
      const uint8_t* a = answered_ ? mapping_->answeredPayload() : nullptr;
      lastAnswered_ = a != nullptr;
      if (a)
        answer(rt, p, a);
      else
        found(rt, p);
    }
    p.at(__LINE__);
    w.select(2);
    target_->skip(1);
    return true;
  }

 private:
  struct Field {
    int number = 0;
    uint32_t offset = 0, length = 0;
  };

  // The mapping table stands on the found record, whose flags and new
  // code the seek's answer gave.
  void answer(Runtime& rt, Proc& p, const uint8_t* a) {
    if (!(a[0] & (rt.settings.on(SET_EXACT) ? kNewCodeExact : kNewCode))) return;
    if (a[0] & kSwwEmpty) {
      change(rt, p, {reinterpret_cast<const char*>(a + 1), mNew_.length});
      return;
    }
    // Held back: rare, and the line needs the record's INDEKS.
    found(rt, p);
  }

  // The mapping table stands on the found record.
  void found(Runtime& rt, Proc& p) {
    uint8_t* e = answers_.entry(mapping_->recNo(), rt.settings.on(SET_EXACT));
    if (e && *e == FoundAnswers::kUnknown) {
      const uint8_t* m = mapping_->recordBytes();
      if (!m) return;  // the read failure is reported; nothing gives a new code
      std::string_view newCode = text(m, mNew_);
      if (!givesNewCode(rt, newCode)) {
        *e = FoundAnswers::kNoCode;
      } else if (emptyText(text(m, mSww_))) {
        *e = FoundAnswers::kChanges;
        std::copy(newCode.begin(), newCode.end(), e + 1);
      } else {
        *e = FoundAnswers::kHeldBack;
      }
    }
    if (e && *e == FoundAnswers::kNoCode) return;
    if (e && *e == FoundAnswers::kChanges) {
      change(rt, p, {reinterpret_cast<const char*>(e + 1), mNew_.length});
      return;
    }
    // Held back, or answers not kept: from the record itself.
    const uint8_t* m = mapping_->recordBytes();
    if (!m) return;
    std::string_view newCode = text(m, mNew_);
    if (!givesNewCode(rt, newCode)) return;
    if (emptyText(text(m, mSww_))) {
      change(rt, p, newCode);
    } else {
      // Held back by the duplicate mark: say so and give the user a moment
      // to read it.
      p.at(__LINE__);
      line(text(m, mIndeks_), newCode, "       NIE ZMIENIE");
      rt.out.write(rt, line_);
      INKEY(rt, 1);
    }
  }

  // `newCode` is NEW_INDEKS at its width.
  void change(Runtime& rt, Proc& p, std::string_view newCode) {
    p.at(__LINE__);
    areas_->select(2);
    target_->putText(tIndeks_.number, newCode);
    // The code as stored (cut to the field), then the new code in full,
    // into the line laid out at the first replaced row.
    if (replaced_.empty()) {
      line(text(target_->recordBytes(), tIndeks_), newCode, {});
      replaced_ = line_;
    }
    char* at = replaced_.data() + kLineStart.size();
    std::memcpy(at, target_->recordBytes() + tIndeks_.offset, tIndeks_.length);
    std::memcpy(at + tIndeks_.length + kArrow.size(), newCode.data(), newCode.size());
    rt.out.write(rt, replaced_);
  }

  static bool field(const WorkArea& table, std::string_view name, Field& f) {
    f.number = table.fieldPos(name);
    if (f.number == 0 || table.field(size_t(f.number)).type != 'C') return false;
    f.offset = table.field(size_t(f.number)).offset;
    f.length = table.field(size_t(f.number)).length;
    return true;
  }
  static std::string_view text(const uint8_t* record, const Field& f) {
    return {reinterpret_cast<const char*>(record) + f.offset, f.length};
  }
  // MAG + INDEKS of a target record, in `buffer`.
  std::string_view seekText(const uint8_t* record, std::string& buffer) const {
    buffer.resize(size_t(tMag_.length) + tIndeks_.length);
    std::memcpy(buffer.data(), record + tMag_.offset, tMag_.length);
    std::memcpy(buffer.data() + tMag_.length, record + tIndeks_.offset, tIndeks_.length);
    return buffer;
  }
  // QOUT of one text: a line break, then the text.
  static constexpr std::string_view kLineStart = "\r\nzmieniam ", kArrow = " <- ";
  void line(std::string_view code, std::string_view newCode, std::string_view tail) {
    line_.resize(kLineStart.size() + code.size() + kArrow.size() + newCode.size() + tail.size());
    char* out = line_.data();
    for (std::string_view piece : {kLineStart, code, kArrow, newCode, tail}) {
      if (piece.empty()) continue;  // an empty view may hold no pointer at all
      std::memcpy(out, piece.data(), piece.size());
      out += piece.size();
    }
  }

  WorkAreas* areas_ = nullptr;
  const WorkAreaService* service_ = nullptr;
  DbfArea* target_ = nullptr;
  DbfNtxArea* mapping_ = nullptr;
  Field tMag_, tIndeks_, mNew_, mSww_, mIndeks_;
  Field mMag_;
  FoundAnswers answers_;
  bool answered_ = false, lastAnswered_ = false;
  std::string key_, nextKey_, line_, replaced_;
};

}  // namespace

void askForPassAnswers(Runtime& rt) {
  WorkAreas& w = workAreas(rt);
  auto* mapping = dynamic_cast<DbfNtxArea*>(w.cur());
  if (!w.shortcuts.seekAnswers || !mapping || mapping->isShared()) return;
  auto fieldOf = [&](std::string_view name) -> const FieldInfo* {
    int n = mapping->fieldPos(name);
    return n != 0 && mapping->field(size_t(n)).type == 'C' ? &mapping->field(size_t(n)) : nullptr;
  };
  const FieldInfo *mag = fieldOf("MAG"), *indeks = fieldOf("INDEKS"), *newIndeks = fieldOf("NEW_INDEKS"),
                  *sww = fieldOf("SWW");
  if (!mag || !indeks || !newIndeks || !sww) return;  // the pass seeks; its general row reports
  DbfNtxArea::AnswerRequest r;
  r.textLength = mag->length + indeks->length;
  r.payloadLength = 1 + newIndeks->length;
  const uint32_t newAt = newIndeks->offset, newLength = newIndeks->length, swwAt = sww->offset,
                 swwLength = sww->length;
  r.payload = [=](const uint8_t* record, uint8_t* out) {
    std::string_view code(reinterpret_cast<const char*>(record) + newAt, newLength);
    std::string_view mark(reinterpret_cast<const char*>(record) + swwAt, swwLength);
    out[0] = uint8_t((emptyText(mark) ? kSwwEmpty : 0) | (!textEquals(code, " ", false) ? kNewCode : 0) |
                     (!textEquals(code, " ", true) ? kNewCodeExact : 0));
    std::copy(code.begin(), code.end(), out + 1);
  };
  mapping->requestSeekAnswers(std::move(r));
}

bool ZMIEN_INDEKS(Runtime& rt) { return ZMIEN_INDEKS(rt, nullptr); }

bool ZMIEN_INDEKS(Runtime& rt, PassWays* ways) {
  Proc p(rt, "ZMIEN_INDEKS");
  p.at(__LINE__);
  DBSELECTAREA(rt, Value("2"));
  DBGOTOP(rt);
  FastRows fast;
  bool fastWay = false, resolved = false;
  while (!DBEOF(rt)) {
    // Resolved at the first row, where the general way would first look the
    // fields up, so an empty table still looks up nothing.
    if (!resolved) {
      fastWay = workAreas(rt).shortcuts.fieldBytes && fast.resolve(rt);
      resolved = true;
    }
    if (fastWay && fast.row(rt, p)) {
      if (ways) {
        ++ways->fieldBytes;
        ways->answered += fast.lastAnswered();
      }
      continue;
    }
    if (ways) ++ways->values;
    generalRow(rt, p);
    fast.generalRowRan();
  }
  return true;
}
