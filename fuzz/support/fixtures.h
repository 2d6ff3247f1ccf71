// The fixed files the index and memo targets fuzz against, made once per
// process by the table engine itself, so they are what the program writes.
// The seed maker (fuzz/seed_maker.cpp) builds its seeds on the same ones.
#pragma once

#include <cstdint>
#include <string>

#include "storage/workarea.h"

// A field description for a table the engine makes.
FieldInfo fieldInfo(const char* name, char type, uint32_t len, uint32_t dec = 0);

// Index target: t.dbf with CODE C(8), QTY N(5), DAY D and 40 records whose
// codes come in no order ("K" + three digits, some repeated), records 7 and
// 23 deleted.
const std::string& indexFixtureTable();

// Memo target: t.dbf with NAME C(4), NOTE M(10) (decimal block numbers) and
// SHORT M(4) (binary block numbers), 3 records, no texts. The memo fields'
// bytes of each record are patched in from the input.
const std::string& memoFixtureTable();
inline constexpr int kMemoRecords = 3;
inline constexpr int kMemoFieldBytes = 14;  // NOTE and SHORT of one record
// Where record `r` (0-based) keeps NOTE; SHORT follows it.
size_t memoFieldsOffset(int r);
