/*
 * Checks the structure of an index file from its bytes alone, with its own decoding instead of
 * ntx::Index. The header gives the page limits, a recursive walk from the root collects the keys
 * in order, and the free list is followed last, because it is compared with the pages the walk has
 * seen. Only what is on disk counts, so an index must have written its changes before the check.
 */
#include "ntx_checker.h"

#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "tests/support/testing.h"

namespace {

// The uint8_t casts keep bytes from 0x80 up from being sign-extended where char is signed. Callers
// must make sure that both bytes exist.
uint16_t u16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
uint32_t u32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
         (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}

}  // namespace

std::string NtxCheck::report() const {
  std::ostringstream o;
  for (const auto& p : problems) o << p << "\n";
  return o.str();
}

// With halfFull, pages other than the root must hold at least m / 2 keys. After damage that stops
// the check early, keys, depth and page counts cover only the part reached.
NtxCheck checkNtx(const std::string& path, bool halfFull) {
  NtxCheck c;
  const std::string file = readFile(path);
  auto problem = [&](const std::string& s) {
    if (c.problems.size() < 20) c.problems.push_back(s);
  };
  if (file.size() < 1024) {
    problem("file shorter than a header");
    return c;
  }
  if (file.size() % 1024 != 0) problem("file size not a multiple of 1024");
  const uint16_t sig = u16(file, 0);
  const uint32_t root = u32(file, 4), freeHead = u32(file, 8);
  const int itemSize = u16(file, 12), keyLen = u16(file, 14), m = u16(file, 18), half = u16(file, 20);
  const bool desc = file[280] != 0;
  c.maxKeys = m;
  if ((sig & ~0x21) != 6) problem("signature " + std::to_string(sig));
  if (itemSize != keyLen + 8) problem("item size");
  if (half != m / 2) problem("half");
  // Each key costs its item and a 2-byte offset, and one item is set aside for the last child. For
  // 8-byte keys: 1022 / 18 - 1 = 55, lowered to 54.
  int expectM = 1022 / (keyLen + 10) - 1;
  if (expectM > 2 && (expectM & 1)) --expectM;
  if (m != expectM) problem("max keys " + std::to_string(m) + " expected " + std::to_string(expectM));
  const size_t pages = file.size() / 1024;
  auto inFile = [&](uint32_t off) { return off != 0 && off % 1024 == 0 && off / 1024 < pages; };
  if (!inFile(root)) {
    problem("root outside the file");
    return c;
  }
  std::set<uint32_t> seen;
  std::string prevKey;
  bool havePrev = false;
  int leafDepth = -1;
  const size_t base = size_t(2 * m + 4);
  std::function<void(uint32_t, int)> walk = [&](uint32_t off, int depth) {
    if (!c.problems.empty() && c.problems.size() >= 20) return;
    // Besides finding shared pages, this ends the recursion when a child points back up the tree.
    if (!seen.insert(off).second) {
      problem("page " + std::to_string(off) + " reached twice");
      return;
    }
    ++c.treePages;
    const std::string pg = file.substr(off, 1024);
    const int k = u16(pg, 0);
    if (k > m) {
      problem("page " + std::to_string(off) + " holds " + std::to_string(k) + " keys");
      return;
    }
    std::vector<bool> used(size_t(m) + 1, false);
    std::vector<size_t> slot(size_t(m) + 1);
    for (int i = 0; i <= m; ++i) {
      // All m + 1 offsets must name different item slots, the unused ones too. With m = 40 and
      // 22-byte items they are 84, 106 and so on up to 964.
      size_t o = u16(pg, size_t(2 + 2 * i));
      if (o < base || (o - base) % size_t(itemSize) != 0 || (o - base) / size_t(itemSize) > size_t(m) ||
          used[(o - base) / size_t(itemSize)]) {
        problem("page " + std::to_string(off) + " offsets are not a permutation");
        return;
      }
      used[(o - base) / size_t(itemSize)] = true;
      slot[size_t(i)] = o;
    }
    if (off != root && halfFull && k < m / 2)
      problem("page " + std::to_string(off) + " holds " + std::to_string(k) + " keys, below half");
    const bool leaf = u32(pg, slot[0]) == 0;
    // k keys have k + 1 children; item k carries only the last child, so the loop stops before
    // reading a key there.
    for (int i = 0; i <= k; ++i) {
      uint32_t child = u32(pg, slot[size_t(i)]);
      if (leaf != (child == 0)) problem("page " + std::to_string(off) + " mixes leaf and inner items");
      if (child != 0) {
        if (!inFile(child)) {
          problem("child outside the file");
          return;
        }
        walk(child, depth + 1);
      }
      if (i == k) break;
      std::string key = pg.substr(slot[size_t(i)] + 8, size_t(keyLen));
      uint32_t rec = u32(pg, slot[size_t(i)] + 4);
      // prevKey outlives the single page, so order is also checked between a child and its
      // parent's key. Equal keys pass.
      if (havePrev) {
        int r = std::memcmp(prevKey.data(), key.data(), size_t(keyLen));
        if (desc ? r < 0 : r > 0) problem("keys out of order at page " + std::to_string(off));
      }
      prevKey = key;
      havePrev = true;
      c.keys.emplace_back(key, rec);
    }
    if (leaf) {
      if (leafDepth < 0) leafDepth = depth;
      else if (leafDepth != depth) problem("leaves at different depths");
    }
  };
  walk(root, 1);
  c.depth = leafDepth;
  std::set<uint32_t> freeSeen;
  for (uint32_t f = freeHead; f != 0;) {
    if (!inFile(f)) {
      problem("free list leaves the file");
      break;
    }
    if (seen.count(f)) problem("free page " + std::to_string(f) + " is in the tree");
    if (!freeSeen.insert(f).second) {
      problem("free list loops");
      break;
    }
    const std::string pg = file.substr(f, 1024);
    // A free page keeps the next free offset in the child field of its first item, found through
    // the first offset slot.
    f = u32(pg, u16(pg, 2));
  }
  c.freePages = freeSeen.size();
  if (c.treePages + c.freePages != pages - 1)
    problem("pages neither in the tree nor free: " + std::to_string(pages - 1 - c.treePages - c.freePages));
  return c;
}
