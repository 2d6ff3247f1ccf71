// Fixture of the memo-file tests: tables with memo fields made through the
// default driver, and the bytes of their files.
#pragma once

#include <string>
#include <vector>

#include "storage/dbf_format.h"
#include "tests/storage/storage_testing.h"

class MemoTest : public StorageTest {
 protected:
  // Creates `file` with the given fields through the default driver (which
  // makes the memo file) and closes it.
  void createMemo(const std::string& file, const std::vector<FieldInfo>& fields) {
    auto t = workAreas(rt).drivers().make(rt, "DBFNTX");
    ASSERT_TRUE(t);
    for (const auto& f : fields) ASSERT_TRUE(t->addField(f)) << f.name;
    OpenInfo info;
    info.file = file;
    ASSERT_TRUE(t->create(info));
    ASSERT_TRUE(t->close());
  }
  // The bytes of field `name` of record `rec` as stored in the table file.
  std::string storedField(const std::string& file, uint32_t rec, const std::string& name) {
    std::string b = dir.read(file);
    if (b.size() < 32) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(b.data());
    uint16_t hdr = le::get16(p + 8), len = le::get16(p + 10);
    uint32_t offset = 1;
    for (size_t d = 32; d + 32 <= hdr && b[d] != '\r'; d += 32) {
      uint32_t w = uint8_t(b[d + 16]);
      if (b.compare(d, name.size(), name) == 0 && b[d + name.size()] == '\0')
        return b.substr(hdr + size_t(rec - 1) * len + offset, w);
      offset += w;
    }
    return {};
  }
  static uint32_t nextFree(const std::string& memo) {
    return memo.size() < 4 ? 0 : le::get32(reinterpret_cast<const uint8_t*>(memo.data()));
  }
  Value get(const char* name) { return fieldGet(rt, "FIELD", name); }
  void put(const char* name, const Value& v) { fieldPut(rt, "FIELD", name, v); }
};
