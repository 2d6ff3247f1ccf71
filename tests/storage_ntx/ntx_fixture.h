// Shared set-up of the index-engine tests: a fresh runtime in a fresh
// directory, recorded error reports, and a one-call index build.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ntx_checker.h"
#include "runtime/runtime.h"
#include "storage/ntx_build.h"
#include "storage/ntx_index.h"
#include "tests/support/testing.h"

using Entries = std::vector<std::pair<std::string, uint32_t>>;

class NtxTest : public ::testing::Test {
 protected:
  TempDir dir;
  Runtime rt;
  RecordingErrors& errors = recordErrors(rt);

  // Builds `name` from entries given in record order; the key length is the
  // first key's (or `keyLength` when given).
  std::unique_ptr<ntx::Index> build(const std::string& name, const Entries& entries, int keyLength = 0,
                                    bool unique = false, bool descending = false) {
    ntx::CreateOptions o;
    o.fileName = name;
    o.keyText = "KEY";
    o.key.type = 'C';
    o.key.length = keyLength ? keyLength : int(entries.empty() ? 10 : entries[0].first.size());
    o.unique = unique;
    o.descending = descending;
    o.recordCount = entries.size();
    auto b = ntx::Builder::start(rt, o);
    if (!b) return nullptr;
    for (const auto& [k, r] : entries) b->add(k, r);
    return b->finish();
  }

  // Every key of the index by walking forward with the cursor.
  static Entries walk(ntx::Index& idx) {
    Entries out;
    for (auto s = idx.goTop(); s == ntx::Status::Ok; s = idx.skipNext())
      out.emplace_back(std::string(idx.key()), idx.recno());
    return out;
  }
  static Entries walkBack(ntx::Index& idx) {
    Entries out;
    for (auto s = idx.goBottom(); s == ntx::Status::Ok; s = idx.skipPrev())
      out.emplace_back(std::string(idx.key()), idx.recno());
    return out;
  }
};

// "new_indeks+STR(RECNO(),4)": a 10-byte code and the record number in four
// places, "****" from 10,000 on.
std::string codeKey(const std::string& code, uint32_t recno);
