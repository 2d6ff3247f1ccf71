#include "storage/ntx_tree.h"

#include <cassert>
#include <cstring>

#include "storage/ntx_keys.h"

namespace ntx {

namespace {

// Deeper than any tree of 1024-byte pages over 2^32 records can grow; a file
// whose child pointers loop is caught by it.
constexpr size_t kMaxDepth = 40;

// The keys and children of one or more pages laid end to end: n keys and
// n + 1 children, used where pages are split, joined or evened out. Rewritten
// pages are freshly formatted.
struct Items {
  int keyLength;
  std::vector<uint32_t> children;
  std::vector<uint32_t> recnos;
  std::string keys;

  explicit Items(int len) : keyLength(len) {}
  int size() const { return int(recnos.size()); }
  const uint8_t* key(int i) const {
    return reinterpret_cast<const uint8_t*>(keys.data()) + size_t(i) * size_t(keyLength);
  }
  void addKeys(const Page& p) {  // the page's keys with their left children, then its last child
    for (int i = 0; i < p.count(); ++i) addKey(p.child(i), p.recno(i), p.key(i));
    children.push_back(p.child(p.count()));
  }
  void addKey(uint32_t leftChild, uint32_t recno, const uint8_t* k) {
    children.push_back(leftChild);
    recnos.push_back(recno);
    keys.append(reinterpret_cast<const char*>(k), size_t(keyLength));
  }
  void addSeparator(uint32_t recno, const uint8_t* k) {  // between two pages' runs
    recnos.push_back(recno);
    keys.append(reinterpret_cast<const char*>(k), size_t(keyLength));
  }
  // Keys [from, to) with children [from, to] into a formatted page.
  void writeTo(Page p, int from, int to) const {
    p.format();
    for (int i = from; i < to; ++i) p.append(children[size_t(i)], recnos[size_t(i)], key(i));
    p.setChild(to - from, children[size_t(to)]);
  }
};

// A page met twice on one path means the file's pointers loop; changing it
// twice over would tangle the tree further.
bool onPath(const std::vector<Pager::Ref>& path, uint32_t offset) {
  for (const auto& r : path)
    if (r.offset() == offset) return true;
  return false;
}

}  // namespace

void evenOut(Page parent, int s, Page left, Page right) {
  Items it(left.geometry().keyLength);
  it.addKeys(left);
  it.addSeparator(parent.recno(s), parent.key(s));
  for (int i = 0; i < right.count(); ++i) it.addKey(right.child(i), right.recno(i), right.key(i));
  it.children.push_back(right.child(right.count()));
  const int total = it.size();
  const int nl = (total - 1) / 2;
  it.writeTo(left, 0, nl);
  parent.setEntry(s, it.recnos[size_t(nl)], it.key(nl));
  it.writeTo(right, nl + 1, total);
}

int Tree::compare(std::string_view value, const Page& p, int i, bool exact) const {
  return compareKeys(value, p.keyView(i), exact, typeC_, descending_);
}

void Tree::reset() {
  stack_.clear();
  positioned_ = false;
  bof_ = eof_ = false;
  recno_ = 0;
  key_.clear();
}

Status Tree::corrupt() {
  pager_.reportCorruption();
  return Status::Failed;
}

Status Tree::fail() {
  reset();
  return Status::Failed;
}

bool Tree::pushOk() {
  if (stack_.size() < kMaxDepth) return true;
  pager_.reportCorruption();
  return false;
}

bool Tree::currentMatches(std::string_view value) const {
  return positioned_ && compareKeys(value, key_, false, typeC_, descending_) == 0;
}

Status Tree::setCurrent() {
  const Level& top = stack_.back();
  Pager::Ref r = pager_.get(top.offset);
  if (!r) return fail();
  Page p = r.page();
  recno_ = p.recno(top.index);
  key_.assign(p.keyView(top.index));
  positioned_ = true;
  bof_ = eof_ = false;
  return Status::Ok;
}

// Climbs until a level whose index lies inside its page: that key follows.
Status Tree::climbForward() {
  while (!stack_.empty()) {
    Level& top = stack_.back();
    Pager::Ref r = pager_.get(top.offset);
    if (!r) return fail();
    if (top.index < r.page().count()) return setCurrent();
    stack_.pop_back();
  }
  reset();
  eof_ = true;
  return Status::None;
}

// Climbs until a level whose index can step back: the key before it precedes.
Status Tree::climbBackward() {
  while (!stack_.empty()) {
    Level& top = stack_.back();
    if (top.index > 0) {
      Pager::Ref r = pager_.get(top.offset);
      if (!r) return fail();
      top.index = std::min(top.index, r.page().count()) - 1;
      if (top.index >= 0) return setCurrent();
    }
    stack_.pop_back();
  }
  reset();
  bof_ = true;
  return Status::None;
}

// Pushes the path to the leftmost leaf under `offset`, index 0 everywhere.
Status Tree::descendLeft(uint32_t offset) {
  while (offset != 0) {
    if (!pushOk()) return fail();
    Pager::Ref r = pager_.get(offset);
    if (!r) return fail();
    stack_.push_back({offset, 0});
    offset = r.page().child(0);
  }
  return Status::Ok;
}

// Pushes the path to the rightmost leaf under `offset`, each index at the
// page's key count (its last child).
Status Tree::descendRight(uint32_t offset) {
  while (offset != 0) {
    if (!pushOk()) return fail();
    Pager::Ref r = pager_.get(offset);
    if (!r) return fail();
    int k = r.page().count();
    stack_.push_back({offset, k});
    offset = r.page().child(k);
  }
  return Status::Ok;
}

Status Tree::first() {
  reset();
  if (descendLeft(pager_.root()) == Status::Failed) return Status::Failed;
  Status s = climbForward();
  if (s == Status::None) bof_ = eof_ = true;  // an empty order
  return s;
}

Status Tree::last() {
  reset();
  if (descendRight(pager_.root()) == Status::Failed) return Status::Failed;
  Status s = climbBackward();
  if (s == Status::None) bof_ = eof_ = true;
  return s;
}

Status Tree::next() {
  if (stack_.empty()) {
    reset();
    eof_ = true;
    return Status::None;
  }
  Level& top = stack_.back();
  Pager::Ref r = pager_.get(top.offset);
  if (!r) return fail();
  Page p = r.page();
  if (top.index < p.count()) {
    uint32_t c = p.child(top.index + 1);
    ++top.index;
    if (descendLeft(c) == Status::Failed) return Status::Failed;
  }
  return climbForward();
}

Status Tree::prev() {
  if (stack_.empty()) {
    reset();
    bof_ = true;
    return Status::None;
  }
  Level& top = stack_.back();
  Pager::Ref r = pager_.get(top.offset);
  if (!r) return fail();
  Page p = r.page();
  int i = std::min(top.index, p.count());
  if (descendRight(p.child(i)) == Status::Failed) return Status::Failed;
  return climbBackward();
}

Status Tree::seek(std::string_view value, bool last, bool& found) {
  found = false;
  reset();
  uint32_t offset = pager_.root();
  int index = 0, count = 0;
  for (;;) {
    if (!pushOk()) return fail();
    Pager::Ref r = pager_.get(offset);
    if (!r) return fail();
    Page p = r.page();
    p.prefetch();
    count = p.count();
    int lo = 0, hi = count;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = compare(value, p, mid, false);
      if (last ? c >= 0 : c > 0) lo = mid + 1;
      else hi = mid;
    }
    index = lo;
    stack_.push_back({offset, index});
    offset = p.child(index);
    if (offset == 0) break;
  }
  Status s;
  if (last) {
    // After the last key not greater than the value: one step back.
    s = prev();
  } else if (index < count) {
    s = setCurrent();
  } else {
    // Past the leaf's last key: the key that follows is the answer, whether
    // it sits in an upper page or in the next leaf.
    s = climbForward();
  }
  if (s == Status::Ok) found = currentMatches(value);
  if (s == Status::None) {
    bof_ = eof_ = true;
  }
  return s;
}

Status Tree::findRecord(std::string_view key, uint32_t recno) {
  bool found = false;
  Status s = seek(key, false, found);
  while (s == Status::Ok && found) {
    if (recno_ == recno) return Status::Ok;
    s = next();
    found = s == Status::Ok && compareKeys(key, key_, true, typeC_, descending_) == 0;
  }
  if (s == Status::Failed) return s;
  reset();
  return Status::None;
}

Status Tree::insert(std::string_view key, uint32_t recno) {
  reset();
  const Geometry& g = pager_.geometry();
  // Descend to the leaf position after every key not greater than the new
  // one; a unique order stops at an equal key on the way.
  std::vector<Pager::Ref> path;
  std::vector<int> index;
  uint32_t offset = pager_.root();
  while (offset != 0) {
    if (path.size() >= kMaxDepth || onPath(path, offset)) {
      pager_.reportCorruption();
      return Status::Failed;
    }
    Pager::Ref r = pager_.get(offset);
    if (!r) return Status::Failed;
    Page p = r.page();
    int lo = 0, hi = p.count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (compare(key, p, mid, true) >= 0) lo = mid + 1;
      else hi = mid;
    }
    if (unique_ && lo > 0 && compare(key, p, lo - 1, true) == 0) return Status::None;
    path.push_back(r);
    index.push_back(lo);
    offset = p.child(lo);
  }
  // Take every page the splits will need before anything changes, so that a
  // failure leaves the tree as it was.
  size_t full = 0;
  while (full < path.size() && path[path.size() - 1 - full].page().count() >= g.maxKeys) ++full;
  std::vector<Pager::Ref> fresh;
  for (size_t n = 0; n < full + (full == path.size() ? 1 : 0); ++n) {
    Pager::Ref r = pager_.allocate();
    if (!r) {
      for (auto& f : fresh) pager_.release(f);
      return Status::Failed;
    }
    fresh.push_back(r);
  }
  // Place (leftChild, recno, key) at each level, splitting full pages.
  uint32_t leftChild = 0;
  std::string carried(key);
  uint32_t carriedRecno = recno;
  size_t used = 0;
  for (size_t d = path.size(); d-- > 0;) {
    Page p = path[d].page();
    path[d].changed();
    const auto* ck = reinterpret_cast<const uint8_t*>(carried.data());
    if (p.count() < g.maxKeys) {
      p.insertAt(index[d], leftChild, carriedRecno, ck);
      return Status::Ok;
    }
    // Split: the lower half goes to a new page, the next key moves up with
    // that page as its left child, the old page keeps the rest.
    Items it(g.keyLength);
    it.addKeys(p);
    it.children.insert(it.children.begin() + index[d], leftChild);
    it.recnos.insert(it.recnos.begin() + index[d], carriedRecno);
    it.keys.insert(size_t(index[d]) * size_t(g.keyLength), carried);
    const int total = it.size();
    const int h = total / 2;
    if (used >= fresh.size()) return corrupt();
    Pager::Ref lower = fresh[used++];
    it.writeTo(lower.page(), 0, h);
    it.writeTo(p, h + 1, total);
    carried.assign(reinterpret_cast<const char*>(it.key(h)), size_t(g.keyLength));
    carriedRecno = it.recnos[size_t(h)];
    leftChild = lower.offset();
  }
  // The root split: a new root holds the one separator.
  if (used >= fresh.size()) return corrupt();
  Pager::Ref root = fresh[used++];
  Page rp = root.page();
  rp.insertAt(0, leftChild, carriedRecno, reinterpret_cast<const uint8_t*>(carried.data()));
  rp.setChild(1, path.empty() ? 0 : path[0].offset());
  pager_.setRoot(root.offset());
  return Status::Ok;
}

Status Tree::remove(std::string_view key, uint32_t recno) {
  Status s = findRecord(key, recno);
  if (s != Status::Ok) return s;
  std::vector<Level> path = stack_;
  reset();
  std::vector<Pager::Ref> refs;
  for (const Level& l : path) {
    if (onPath(refs, l.offset)) return corrupt();
    Pager::Ref r = pager_.get(l.offset);
    if (!r) return Status::Failed;
    refs.push_back(r);
  }
  if ((s = takeOut(path, refs)) != Status::Ok || (s = mend(path, refs)) != Status::Ok) return s;
  Page root = refs[0].page();
  if (root.count() == 0 && root.child(0) != 0) {
    pager_.setRoot(root.child(0));
    pager_.release(refs[0]);
  }
  return Status::Ok;
}

Status Tree::takeOut(std::vector<Level>& path, std::vector<Pager::Ref>& refs) {
  // findRecord() left the path from the root to the key, a page for each level.
  assert(!path.empty() && path.size() == refs.size());
  size_t d = path.size() - 1;
  Page p = refs[d].page();
  const int i = path[d].index;
  if (p.child(i) == 0) {
    p.removeAt(i);
    refs[d].changed();
    return Status::Ok;
  }
  // An inner key gives way to the last key of its left subtree, which then
  // leaves its leaf. The path grows down to that leaf.
  uint32_t offset = p.child(i);
  while (offset != 0) {
    if (path.size() >= kMaxDepth || onPath(refs, offset)) return corrupt();
    Pager::Ref r = pager_.get(offset);
    if (!r) return Status::Failed;
    int k = r.page().count();
    path.push_back({offset, k});
    refs.push_back(r);
    offset = r.page().child(k);
  }
  Page leaf = refs.back().page();
  if (leaf.count() == 0) {
    pager_.reportCorruption();
    return Status::Failed;
  }
  int last = leaf.count() - 1;
  p.setEntry(i, leaf.recno(last), leaf.key(last));
  refs[d].changed();
  leaf.removeAt(last);
  refs.back().changed();
  return Status::Ok;
}

Status Tree::mend(const std::vector<Level>& path, std::vector<Pager::Ref>& refs) {
  // Pages left below half, from the leaf up: joined with a neighbour when
  // both fit one page, else the two evened out.
  const Geometry& g = pager_.geometry();
  for (size_t lvl = path.size() - 1; lvl > 0; --lvl) {
    Page page = refs[lvl].page();
    if (page.count() >= g.half()) break;
    Page parent = refs[lvl - 1].page();
    const int j = path[lvl - 1].index;
    if (parent.count() == 0) break;
    const bool hasLeft = j > 0;
    const int sep = hasLeft ? j - 1 : j;
    const uint32_t otherOffset = parent.child(hasLeft ? j - 1 : j + 1);
    if (onPath(refs, otherOffset)) return corrupt();
    Pager::Ref other = pager_.get(otherOffset);
    if (!other) return Status::Failed;
    Pager::Ref leftRef = hasLeft ? other : refs[lvl];
    Pager::Ref rightRef = hasLeft ? refs[lvl] : other;
    Page left = leftRef.page(), right = rightRef.page();
    leftRef.changed();
    rightRef.changed();
    refs[lvl - 1].changed();
    if (left.count() + right.count() + 1 <= g.maxKeys) {
      Items it(g.keyLength);
      it.addKeys(left);
      it.addSeparator(parent.recno(sep), parent.key(sep));
      for (int n = 0; n < right.count(); ++n) it.addKey(right.child(n), right.recno(n), right.key(n));
      it.children.push_back(right.child(right.count()));
      it.writeTo(right, 0, it.size());
      parent.removeAt(sep);
      pager_.release(leftRef);
      continue;
    }
    evenOut(parent, sep, left, right);
    break;
  }
  return Status::Ok;
}

Status Tree::countKeys(uint64_t& count) {
  count = 0;
  std::vector<std::pair<uint32_t, size_t>> todo{{pager_.root(), 0}};
  while (!todo.empty()) {
    auto [offset, depth] = todo.back();
    todo.pop_back();
    if (depth >= kMaxDepth) {
      pager_.reportCorruption();
      return Status::Failed;
    }
    Pager::Ref r = pager_.get(offset);
    if (!r) return Status::Failed;
    Page p = r.page();
    count += uint64_t(p.count());
    for (int i = 0; i <= p.count(); ++i) {
      if (p.child(i) != 0) todo.push_back({p.child(i), depth + 1});
    }
  }
  return Status::Ok;
}

}  // namespace ntx
