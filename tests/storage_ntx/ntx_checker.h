// An independent structural check of index files, reading the bytes itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct NtxCheck {
  std::vector<std::string> problems;            // empty when the file is sound
  std::vector<std::pair<std::string, uint32_t>> keys;  // the in-order walk
  int depth = 0;          // levels from the root to the leaves
  int maxKeys = 0;
  size_t treePages = 0;
  size_t freePages = 0;
  bool ok() const { return problems.empty(); }
  std::string report() const;
};

// Checks the file: a sound header; every page's offsets a permutation and
// key count within M; keys in order across the whole tree (descending when
// the header says so); all leaves at one depth; every page but the root at
// least M/2 keys when `halfFull`; the free list inside the file, without
// loops, disjoint from the tree; every page of the file either in the tree
// or free.
NtxCheck checkNtx(const std::string& path, bool halfFull = true);
