// The B-tree of one order: the cursor (position stack and current key) and
// the key changes, on top of the page cache.
//
// A position is a stack of (page offset, item index) from the root down. On
// the pages above the top the index is the child that was followed; on the
// top page it is the current key (an index equal to the page's key count
// means "just after its last key", from where next() climbs). Positions hold
// offsets, not pinned pages, so the cache may reuse slots between calls.
//
// Callers hold the index's read lock around cursor calls and its write lock
// around insert() and remove(); the tree takes no locks itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ntx_page_cache.h"

namespace ntx {

// Spreads the keys of two neighbouring pages and their separator (key `sep`
// of `parent`, whose left child is `left` and right child `right`) evenly
// over the two pages again.
void evenOut(Page parent, int sep, Page left, Page right);

// Ok: done / on a key. None: no key there (run off an end, not found, a
// duplicate refused). Failed: a page could not be read or written (reported);
// the cursor has no position.
enum class Status { Ok, None, Failed };

class Tree {
 public:
  Tree(Pager& pager, bool typeC, bool descending, bool unique)
      : pager_(pager), typeC_(typeC), descending_(descending), unique_(unique) {}

  void setTypeC(bool typeC) { typeC_ = typeC; }

  // --- Cursor -------------------------------------------------------------
  Status first();
  Status last();
  Status next();
  Status prev();

  // Finds `value` (a partial C key matches every key that begins with it).
  // Without `last`: the first key not smaller than the value. With `last`:
  // the last key not greater than it. `found` tells whether the key reached
  // matches the value.
  Status seek(std::string_view value, bool last, bool& found);
  // Positions on the key of record `recno` among the keys equal to `key`
  // (full length); None when that record has no such key.
  Status findRecord(std::string_view key, uint32_t recno);

  bool positioned() const { return positioned_; }
  uint32_t recno() const { return positioned_ ? recno_ : 0; }
  std::string_view key() const { return key_; }
  // The order ran off its start / end (both after a search that found no key).
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  void reset();
  // Whether the current key matches `value` (non-exact).
  bool currentMatches(std::string_view value) const;

  // --- Changes (under the write lock) -------------------------------------
  // Ok inserted; None when a unique order already holds the key. A
  // non-unique order places it after the last equal key.
  Status insert(std::string_view key, uint32_t recno);
  // Ok removed; None when record `recno` has no key `key`.
  Status remove(std::string_view key, uint32_t recno);

  // Number of keys, by a walk of every page.
  Status countKeys(uint64_t& count);

 private:
  struct Level {
    uint32_t offset;
    int index;
  };

  int compare(std::string_view value, const Page& p, int i, bool exact) const;
  Status setCurrent();      // from the top of the stack after a descent
  Status climbForward();
  Status climbBackward();
  Status descendLeft(uint32_t offset);
  Status descendRight(uint32_t offset);
  Status fail();
  Status corrupt();
  bool pushOk();
  // The parts of remove(): the entry leaves its page (an inner key replaced
  // by its predecessor, the path grown down to that leaf); then the pages
  // left below half are mended from the leaf up.
  Status takeOut(std::vector<Level>& path, std::vector<Pager::Ref>& refs);
  Status mend(const std::vector<Level>& path, std::vector<Pager::Ref>& refs);

  Pager& pager_;
  bool typeC_;
  bool descending_;
  bool unique_;
  std::vector<Level> stack_;
  bool positioned_ = false;
  bool bof_ = false;
  bool eof_ = false;
  uint32_t recno_ = 0;
  std::string key_;
};

}  // namespace ntx
