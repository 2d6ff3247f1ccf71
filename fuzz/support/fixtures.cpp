/*
 * Builds the fixture tables in a memory file system and hands out their bytes, each made on first
 * request and then kept for the process. The shared helper creates the file through the driver,
 * reopens it by command, lets a callback append the records and takes the bytes after the close.
 * The memo offsets are read from the finished table's own header, so asking for one makes that
 * table if need be.
 */
#include "fuzz/support/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/support/fuzz_runtime.h"
#include "storage/commands.h"
#include "storage/areas.h"

FieldInfo fieldInfo(const char* name, char type, uint32_t len, uint32_t dec) {
  FieldInfo f;
  f.name = name;
  f.type = f.raw = type;
  f.length = len;
  f.decimals = dec;
  return f;
}

namespace {

// Makes t.dbf with the engine; `fill` appends the records. A fixture the
// engine cannot make is a broken build, not an input to fuzz.
template <class Fill>
std::string makeTable(const std::vector<FieldInfo>& fields, Fill fill) {
  FuzzRuntime f;
  installStorage(f.rt);
  {
    std::unique_ptr<WorkArea> t = workAreas(f.rt).drivers().make(f.rt, "DBFNTX");
    for (const auto& fi : fields) t->addField(fi);
    OpenInfo info;
    info.file = "t";
    if (!t->create(info) || !t->close()) std::abort();
  }
  if (!DBUSEAREA(f.rt, false, "DBFNTX", "t")) std::abort();
  fill(f.rt);
  DBCLOSEALL(f.rt);
  // Errors answered with Default do not stop the fill; only this counter shows them.
  if (f.errors->reports) std::abort();
  return f.fs.get("t.dbf");
}

}  // namespace

const std::string& indexFixtureTable() {
  static const std::string bytes = makeTable(
      {fieldInfo("CODE", 'C', 8), fieldInfo("QTY", 'N', 5), fieldInfo("DAY", 'D', 8)}, [](CoreRuntime& rt) {
        for (int i = 1; i <= 40; ++i) {
          DBAPPEND(rt);
          char code[16];
          // Multiplying by 37 modulo 41 visits 1 to 40 once each in mixed order, starting 37, 33,
          // 29. Modulo 30 then gives K007, K003, K029, and K001 to K010 occur twice.
          std::snprintf(code, sizeof code, "K%03d", (i * 37) % 41 % 30);
          fieldPut(rt, "FIELD", "CODE", Value(code));
          fieldPut(rt, "FIELD", "QTY", Value(double(i * 3 - 50)));
          fieldPut(rt, "FIELD", "DAY", Value(Date::fromYmd(2020, 1 + i % 12, 1 + i % 28)));
          if (i == 7 || i == 23) DBDELETE(rt);
        }
      });
  return bytes;
}

const std::string& memoFixtureTable() {
  static const std::string bytes = makeTable(
      {fieldInfo("NAME", 'C', 4), fieldInfo("NOTE", 'M', 10), fieldInfo("SHORT", 'M', 4)}, [](CoreRuntime& rt) {
        for (int i = 0; i < kMemoRecords; ++i) {
          DBAPPEND(rt);
          fieldPut(rt, "FIELD", "NAME", Value(std::string(1, char('A' + i))));
        }
      });
  return bytes;
}

size_t memoFieldsOffset(int r) {
  const std::string& t = memoFixtureTable();
  // Header and record lengths are little-endian 16-bit numbers. The 1 skips the deletion mark and
  // the 4 skips NAME; records are 19 bytes, so record 2 has NOTE at header + 43.
  const size_t header = uint8_t(t[8]) | (uint8_t(t[9]) << 8);
  const size_t record = uint8_t(t[10]) | (uint8_t(t[11]) << 8);
  return header + size_t(r) * record + 1 + 4;
}
