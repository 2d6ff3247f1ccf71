/*
 * Loads the mapping table into one buffer, marks duplicate new codes there, and finds the mapping
 * row for a target's codes. Mapping::load must succeed first, since the other methods read the
 * layout, field pointers and arrays it fills. Marks then come from markDuplicates, which also
 * edits the buffer, or from useStoredMarks, which only reads it; save writes the touched blocks
 * back. CodeLookup is built from a loaded Mapping and keeps a reference to it, so the Mapping must
 * outlive it. Lookups ignore marks, which are asked for separately by row number.
 */
#include "bench/floor_mapping.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "bench/block_file.h"

namespace floorbench {

namespace {

const DbfField* charField(const DbfLayout& l, const char* name, std::string& why) {
  const DbfField* f = l.field(name);
  if (!f || f->type != 'C') why = std::string("no character field ") + name;
  return f && f->type == 'C' ? f : nullptr;
}

}  // namespace

RowTable::RowTable(size_t rows) {
  // The capacity is a power of two so that mask_ can replace a modulo, and at least twice the rows
  // so that a probe always meets an empty slot and ends. For 100 rows the loop passes 202 and
  // stops at 256.
  size_t cap = 16;
  while (cap < 2 * rows + 2) cap *= 2;
  slots_.assign(cap, Slot{});
  mask_ = cap - 1;
}

// --- Mapping -------------------------------------------------------------------

bool Mapping::load(const std::string& path, std::string& why) {
  path_ = path;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return why = "cannot open " + path, false;
  bytes_.resize(size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes_.data()), std::streamsize(bytes_.size()));
  if (!in) return why = "cannot read " + path, false;
  std::string_view all(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  if (!parseDbfLayout(all, bytes_.size(), layout_, why)) return why = path + ": " + why, false;
  if (!(mag_ = charField(layout_, "MAG", why)) || !(indeks_ = charField(layout_, "INDEKS", why)) ||
      !(newIndeks_ = charField(layout_, "NEW_INDEKS", why)) || !(sww_ = charField(layout_, "SWW", why)))
    return why = path + ": " + why, false;
  // Record numbers start at 1, so entry 0 stays unused here and in newCodes_.
  marked_.assign(size_t(count()) + 1, 0);
  newCodes_.resize((size_t(count()) + 1) * newIndeks_->length);
  for (uint32_t r = 1; r <= count(); ++r)
    std::memcpy(newCodes_.data() + size_t(r) * newIndeks_->length, record(r) + newIndeks_->offset, newIndeks_->length);
  // The extra entry covers a last, partly filled block; when the count divides evenly it is never
  // set.
  dirtyBlock_.assign(count() / recordsPerBlock(layout_.recordLength) + 1, 0);
  return true;
}

// Compares before writing, so a row whose SWW already has the wanted bytes leaves its block clean
// and save skips it.
void Mapping::setSww(uint32_t recno, bool mark) {
  uint8_t* p = mutableRecord(recno) + sww_->offset;
  bool same = (p[0] == (mark ? 'X' : ' '));
  for (uint32_t i = 1; same && i < sww_->length; ++i) same = p[i] == ' ';
  if (same) return;
  std::memset(p, ' ', sww_->length);
  if (mark) p[0] = 'X';
  dirtyBlock_[(recno - 1) / recordsPerBlock(layout_.recordLength)] = 1;
}

// Needs two passes, because a group's head can change until the last row is seen: the first pass
// settles the heads, the second marks against them.
uint32_t Mapping::markDuplicates() {
  const uint32_t off = newIndeks_->offset, len = newIndeks_->length;
  auto code = [&](uint32_t r) { return record(r) + off; };
  // The first row of each group in key order; ties of equal codes go to the
  // row whose STR(RECNO(), 4) sorts first.
  RowTable groups(count());
  uint32_t first = 0;  // the first non-empty row of the whole order
  for (uint32_t r = 1; r <= count(); ++r) {
    if (deleted(r) || emptyText(code(r), len)) continue;
    // A new group's slot reads 0 and must be filled at once, which the assignment below does
    // because s == 0.
    uint32_t& s = groups.slot(hashBytes(code(r), len), [&](uint32_t o) { return !std::memcmp(code(o), code(r), len); });
    // Rows come in ascending order, so a head is displaced at most once per group: with 1500 held,
    // 10002 ranks lower and takes over, and no later row ranks below 10002.
    if (s != 0 && str4Rank(r) < str4Rank(s)) ++groupsReordered_;
    if (s == 0 || str4Rank(r) < str4Rank(s)) s = r;
    if (first == 0) {
      first = r;
    } else {
      int c = std::memcmp(code(r), code(first), len);
      if (c < 0 || (c == 0 && str4Rank(r) < str4Rank(first))) first = r;
    }
  }
  uint32_t marks = 0;
  for (uint32_t r = 1; r <= count(); ++r) {
    if (deleted(r)) continue;
    bool mark = false;
    if (!emptyText(code(r), len)) {
      uint32_t head = groups.slot(hashBytes(code(r), len), [&](uint32_t o) { return !std::memcmp(code(o), code(r), len); });
      // The length test keeps the comparison inside codes shorter than eight bytes.
      bool startValue = r == first && len >= 8 && !std::memcmp(code(r), "&^&^%&^%", 8);
      firstMarked_ = firstMarked_ || startValue;
      mark = head != r || startValue;
    }
    marked_[r] = mark;
    marks += mark;
    setSww(r, mark);
  }
  return marks;
}

uint32_t Mapping::useStoredMarks() {
  uint32_t marks = 0;
  for (uint32_t r = 1; r <= count(); ++r) {
    marked_[r] = !deleted(r) && !emptyText(record(r) + sww_->offset, sww_->length);
    marks += marked_[r];
  }
  return marks;
}

bool Mapping::save(std::string& why) {
  BlockFile f;
  if (!f.open(path_, true)) return why = "cannot open " + path_ + " for writing", false;
  const uint32_t per = recordsPerBlock(layout_.recordLength);
  for (size_t b = 0; b < dirtyBlock_.size(); ++b) {
    if (!dirtyBlock_[b]) continue;
    uint32_t firstRec = uint32_t(b) * per + 1;
    // The last block may be short: with 10 records per block and 25 in all, block 2 starts at
    // record 21 and writes 5.
    uint32_t n = std::min(per, count() - firstRec + 1);
    // The buffer holds the file from byte 0, so one offset serves both file and memory.
    uint64_t pos = layout_.recordOffset(firstRec);
    if (!f.writeAt(pos, bytes_.data() + pos, size_t(n) * layout_.recordLength))
      return why = "cannot write " + path_, false;
    ++blocksWritten_;
  }
  if (!f.close()) return why = "cannot write " + path_, false;
  return true;
}

// --- CodeLookup ---------------------------------------------------------------

CodeLookup::CodeLookup(const Mapping& m, uint32_t targetMagWidth, uint32_t targetIndeksWidth)
    : m_(m),
      magWidth_(targetMagWidth),
      indeksWidth_(targetIndeksWidth),
      hashed_(targetMagWidth == m.mag().length && targetIndeksWidth == m.indeks().length &&
              m.mag().length + m.indeks().length + 4 <= 256) {
  // The hash answers only whole-key matches, so it needs equal widths and a key that keeps all
  // four record-number places within 256 bytes.
  if (hashed_)
    buildHash();
  else
    buildSorted();
}

namespace {
// Entries are packed without padding, so their numbers may be unaligned and are copied bytewise.
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
}  // namespace

// The entry holding the key, or the empty entry where it goes.
uint8_t* CodeLookup::probe(uint64_t hash, const uint8_t* mag, const uint8_t* indeks) {
  // The low hash bits pick the starting entry and the high bits filter, sparing most key
  // comparisons.
  const uint32_t tag = uint32_t(hash >> 32);
  for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
    uint8_t* e = entry(i);
    if (load32(e) == 0) return e;
    if (load32(e + 4) == tag && !std::memcmp(e + 8, mag, magWidth_) &&
        !std::memcmp(e + 8 + magWidth_, indeks, indeksWidth_))
      return e;
  }
}

void CodeLookup::buildHash() {
  const uint32_t nw = m_.newIndeks().length;
  entrySize_ = 8 + magWidth_ + indeksWidth_ + nw;
  size_t cap = 16;
  while (cap < 2 * size_t(m_.count()) + 2) cap *= 2;
  // Zero filling marks every entry empty, as no record has number 0.
  entries_.assign(cap * entrySize_, 0);
  mask_ = cap - 1;
  for (uint32_t r = 1; r <= m_.count(); ++r) {
    if (m_.deleted(r)) continue;
    const uint8_t* rec = m_.record(r);
    const uint8_t* mag = rec + m_.mag().offset;
    const uint8_t* indeks = rec + m_.indeks().offset;
    uint64_t h = hashBytes(mag, magWidth_, indeks, indeksWidth_);
    uint8_t* e = probe(h, mag, indeks);
    uint32_t held = load32(e);
    if (held != 0 && str4Rank(r) < str4Rank(held)) ++keysReordered_;
    // The row sorting first by STR text keeps the key. A lower-ranked later row overwrites the
    // entry, including its new code.
    if (held != 0 && str4Rank(r) > str4Rank(held)) continue;
    store32(e, r);
    store32(e + 4, uint32_t(h >> 32));
    std::memcpy(e + 8, mag, magWidth_);
    std::memcpy(e + 8 + magWidth_, indeks, indeksWidth_);
    std::memcpy(e + 8 + magWidth_ + indeksWidth_, m_.newCode(r), nw);
  }
}

void CodeLookup::buildSorted() {
  const uint32_t mw = m_.mag().length, iw = m_.indeks().length;
  keyLength_ = std::min<uint32_t>(mw + iw + 4, 256);
  std::string key;
  for (uint32_t r = 1; r <= m_.count(); ++r) {
    if (m_.deleted(r)) continue;
    const uint8_t* rec = m_.record(r);
    key.assign(reinterpret_cast<const char*>(rec + m_.mag().offset), mw);
    key.append(reinterpret_cast<const char*>(rec + m_.indeks().offset), iw);
    key += str4(r);
    // Every key gets the same length, so keys can be addressed by multiplication; beyond 256 bytes
    // the end is lost.
    key.resize(keyLength_);
    keys_.insert(keys_.end(), key.begin(), key.end());
    order_.push_back(r);
  }
  std::vector<uint32_t> idx(order_.size());
  for (uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // Stability matters for equal keys, such as rows 10000 and 10001 of one code, both ending in
  // "****": they stay in record order.
  std::stable_sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(&keys_[size_t(a) * keyLength_], &keys_[size_t(b) * keyLength_], keyLength_) < 0;
  });
  std::vector<uint8_t> keys(keys_.size());
  std::vector<uint32_t> order(order_.size());
  // Moves the keys themselves into sorted order, keeping order_ parallel, so position i means the
  // same row in both.
  for (size_t i = 0; i < idx.size(); ++i) {
    std::memcpy(&keys[i * keyLength_], &keys_[size_t(idx[i]) * keyLength_], keyLength_);
    order[i] = order_[idx[i]];
  }
  keys_.swap(keys);
  order_.swap(order);
}

// Builds the seek text in the shared member text_, so concurrent calls on one object would clash.
CodeLookup::Found CodeLookup::findSorted(const uint8_t* mag, const uint8_t* indeks) {
  text_.assign(reinterpret_cast<const char*>(mag), magWidth_);
  text_.append(reinterpret_cast<const char*>(indeks), indeksWidth_);
  if (text_.size() > keyLength_) text_.resize(keyLength_);
  // With mapping widths 1 and 8 the key has 13 bytes; target widths 1 and 10 give 11, so the last
  // two meet the record-number text.
  const size_t n = text_.size();
  // The first key whose leading n bytes are not smaller than the text.
  size_t lo = 0, hi = order_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (std::memcmp(&keys_[mid * keyLength_], text_.data(), n) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The search ends at the insertion point, which may lie past the end or on a key that doesn't
  // match.
  if (lo < order_.size() && !std::memcmp(&keys_[lo * keyLength_], text_.data(), n))
    return {order_[lo], m_.newCode(order_[lo])};
  return {};
}

CodeLookup::Found CodeLookup::find(const uint8_t* mag, const uint8_t* indeks) {
  if (!hashed_) return findSorted(mag, indeks);
  const uint8_t* e = probe(hashBytes(mag, magWidth_, indeks, indeksWidth_), mag, indeks);
  uint32_t row = load32(e);
  if (row == 0) return {};
  // The code pointer refers into entries_, so it is valid only while this lookup exists.
  return {row, e + 8 + magWidth_ + indeksWidth_};
}

}  // namespace floorbench
