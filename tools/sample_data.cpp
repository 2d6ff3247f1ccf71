/*
 * Writes the sample tables MAPKOD.DBF, AS.DBF and DOW.DBF, either from small hand-made rows or as
 * generated rows of the requested sizes. Each table goes through a TableWriter built on one of the
 * column lists: ok() is checked first, rows are added in order, and a failed close() makes the
 * whole call return false. The hand-made names are UTF-8 in the source and pass through cp852() on
 * the way. In the large set one seeded generator serves AS and then DOW, so the same seed and
 * sizes repeat the same rows.
 */
#include "tools/sample_data.h"

#include <cstdio>
#include <vector>

#include "runtime/runtime.h"
#include "tools/table_writer.h"

namespace {

// The values in each add() call for this table follow this column order, so a column moved here
// must be moved in both the small and the large writer.
const std::vector<ColumnSpec> kMapping = {
    {"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30}, {"NEW_INDEKS", 'C', 8}, {"ILOSC", 'N', 14, 3},
    {"SWW", 'C', 1},
};
const std::vector<ColumnSpec> kItems = {
    {"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"NAZWA", 'C', 30}, {"JM", 'C', 3}, {"CENA", 'N', 10, 2},
    {"STAN", 'N', 14, 3},
};
const std::vector<ColumnSpec> kLines = {
    {"NR_DOK", 'C', 10}, {"DATA", 'D', 8}, {"MAG", 'C', 1}, {"INDEKS", 'C', 8}, {"ILOSC", 'N', 14, 3},
    {"CENA", 'N', 10, 2},
};

std::string path(const std::string& dir, const char* name) {
  // The empty test comes first because back() on an empty string is undefined; an empty directory
  // leaves the bare file name, not a path from the root.
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Deterministic pseudo-random numbers, so a benchmark sees the same tables
// every time.
struct Lcg {
  uint64_t s;
  uint32_t next() {
    // The unsigned 64-bit state wraps on overflow, which is well defined and is part of the
    // sequence.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 31 bits, since the low bits of such a generator repeat with short periods.
    // Results therefore stay below 2^31.
    return uint32_t(s >> 33);
  }
};

std::string code(char letter, long n) {
  char buf[16];
  // One letter and seven digits fill the 8-character INDEKS column: 'A' and 42 give A0000042. The
  // remainder keeps the width fixed, so codes repeat after ten million rows.
  std::snprintf(buf, sizeof buf, "%c%07ld", letter, n % 10000000);
  return buf;
}

}  // namespace

// Turns each UTF-8 character into one code page 852 byte, so a Polish letter takes one place in a
// fixed-width column. ASCII passes unchanged; a character not in the table becomes '?'.
std::string cp852(std::string_view utf8) {
  struct Pair {
    uint32_t cp;
    unsigned char byte;
  };
  static const Pair table[] = {
      {0x0105, 0xA5}, {0x0107, 0x86}, {0x0119, 0xA9}, {0x0142, 0x88}, {0x0144, 0xE4}, {0x00F3, 0xA2},
      {0x015B, 0x98}, {0x017A, 0xAB}, {0x017C, 0xBE}, {0x0104, 0xA4}, {0x0106, 0x8F}, {0x0118, 0xA8},
      {0x0141, 0x9D}, {0x0143, 0xE3}, {0x00D3, 0xE0}, {0x015A, 0x97}, {0x0179, 0x8D}, {0x017B, 0xBD},
  };
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t n = 1;
    // The lead byte gives the sequence length and its own payload bits. A byte that fits no
    // pattern keeps cp at 0 and n at 1, so it yields one '?' and the loop still moves on.
    if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, n = 4;
    // Each following byte adds six bits: C5 9A starts as 5, then 5 * 64 + 0x1A = 0x15A, which the
    // table maps to 0x97. The size check stops a sequence cut off at the end of the text from
    // being read past it.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += n;
    char mapped = '?';
    for (const auto& p : table)
      if (p.cp == cp) mapped = char(p.byte);
    out += mapped;
  }
  return out;
}

namespace {

// The three tables of the small sample, one function each.
bool writeSampleMapping(Runtime& rt, const std::string& dir) {
  struct MapRow {
    const char* mag;
    const char* indeks;
    const char* nazwa;
    const char* newIndeks;
    double ilosc;
    const char* sww;
    bool deleted;
  };
  // Record numbers matter: the report lists a group in record order and the
  // replacement pass takes the lowest record of an old code.
  static const MapRow mapping[] = {
      {"1", "A0001", "Śruba M6 ocynkowana", "N0001", 120, "", false},             // 1
      {"1", "A0002", "Nakrętka M6", "N0002", 300, "", false},                     // 2
      {"1", "A0003", "Podkładka płaska 6 mm", "N0003", 0, "", false},             // 3
      {"1", "A0004", "", "N0010", 1234.5, "", false},                             // 4: group head, no name
      {"1", "A0005", "Kołek rozporowy 8 mm", "N0005", -2, "", false},             // 5
      {"2", "A0001", "Śruba M6 ocynkowana (mag. 2)", "N0001", 35, "", false},     // 6: same code, other warehouse
      {"1", "A0007", "Wkręt do drewna 4x40 (stary)", "N0010", 15, "", false},     // 7
      {"1", "A0008", "Gwóźdź budowlany 100 mm", "", 50, "", false},               // 8: no new code
      {"2", "A0009", "Wkręt 4x40 luzem", "N0010", 7.25, "", false},               // 9
      {"1", "A0010", "Zawias meblowy puszkowy", " N0011", 12, "", false},         // 10: leading blank
      {"1", "A0011", "Klej do drewna 0,5 l", "N0012", 1000000000, "", false},     // 11
      {"1", "A0012", "Taśma izolacyjna", "N0010", 4, "X", true},                  // 12: deleted
      {"1", "A0013", "Łańcuch ocynkowany", "N0013", -100000000, "", false},       // 13
      {"1", "A0014", "Żarówka LED E27", "N0014", 0.5, "", false},                 // 14
      {"1", "A0015", "Źródło światła", "N0015", 1, "", true},                     // 15: deleted, only row
      {"1", "A0002", "Nakrętka M6 (druga pozycja)", "N0099", 8, "", false},       // 16: second row for A0002
      {"1", "A0016", "Ściernica tarczowa", "N0016", 3, "X", false},               // 17: stale mark
  };
  TableWriter t(rt, path(dir, "MAPKOD.DBF"), kMapping);
  if (!t.ok()) return false;
  // Rows are added in array order, which is what makes the record numbers noted beside them hold;
  // insert new rows at the end.
  for (const auto& r : mapping)
    t.add({r.mag, r.indeks, cp852(r.nazwa), r.newIndeks, r.ilosc, r.sww}, r.deleted);
  return t.close();
}

bool writeSampleItems(Runtime& rt, const std::string& dir) {
  struct ItemRow {
    const char* mag;
    const char* indeks;
    const char* nazwa;
    const char* jm;
    double cena;
    double stan;
    bool deleted;
  };
  // Every warehouse and code pair of the mapping has a row here. Warehouse 3's A0001 and B0100
  // have no mapping row, and the last row is a deleted second entry for warehouse 1's A0001.
  static const ItemRow items[] = {
      {"1", "A0001", "Śruba M6 ocynkowana", "szt", 0.12, 1200, false},
      {"1", "A0002", "Nakrętka M6", "szt", 0.08, 3000, false},
      {"1", "A0003", "Podkładka płaska 6 mm", "szt", 0.03, 0, false},
      {"1", "A0004", "Wkręt do drewna 4x40", "szt", 0.05, 5000, false},
      {"1", "A0005", "Kołek rozporowy 8 mm", "szt", 0.10, 800, false},
      {"2", "A0001", "Śruba M6 ocynkowana", "szt", 0.12, 350, false},
      {"1", "A0007", "Wkręt do drewna 4x40", "szt", 0.05, 150, false},
      {"1", "A0008", "Gwóźdź budowlany 100 mm", "kg", 9.80, 50, false},
      {"2", "A0009", "Wkręt 4x40 luzem", "kg", 21.50, 7.25, false},
      {"1", "A0010", "Zawias meblowy puszkowy", "szt", 4.40, 120, false},
      {"1", "A0011", "Klej do drewna 0,5 l", "szt", 18.90, 40, false},
      {"1", "A0012", "Taśma izolacyjna", "szt", 3.20, 40, false},
      {"1", "A0013", "Łańcuch ocynkowany", "m", 12.00, 100, false},
      {"1", "A0014", "Żarówka LED E27", "szt", 14.99, 60, false},
      {"1", "A0015", "Źródło światła", "szt", 25.00, 10, false},
      {"1", "A0016", "Ściernica tarczowa", "szt", 7.50, 30, false},
      {"3", "A0001", "Śruba M6 (magazyn 3)", "szt", 0.12, 10, false},
      {"1", "B0100", "Farba akrylowa biała", "l", 29.00, 25, false},
      {"1", "A0001", "Śruba M6 (pozycja usunięta)", "szt", 0.12, 0, true},
  };
  TableWriter t(rt, path(dir, "AS.DBF"), kItems);
  if (!t.ok()) return false;
  for (const auto& r : items) t.add({r.mag, r.indeks, cp852(r.nazwa), r.jm, r.cena, r.stan}, r.deleted);
  return t.close();
}

bool writeSampleLines(Runtime& rt, const std::string& dir) {
  struct LineRow {
    const char* nr;
    // Day of January 2024; the year and month are filled in when the row is added.
    int day;
    const char* mag;
    const char* indeks;
    double ilosc;
    double cena;
    bool deleted;
  };
  static const LineRow lines[] = {
      {"PZ/1/24", 2, "1", "A0001", 1000, 0.11, false}, {"PZ/1/24", 2, "1", "A0002", 2000, 0.07, false},
      {"PZ/1/24", 2, "1", "A0004", 5000, 0.05, false}, {"WZ/1/24", 3, "1", "A0001", 10, 0.12, false},
      {"WZ/1/24", 3, "2", "A0009", 1.5, 21.5, false},  {"WZ/2/24", 4, "1", "A0007", 20, 0.05, false},
      {"WZ/2/24", 4, "1", "A0008", 2, 9.80, false},    {"WZ/2/24", 4, "1", "A0010", 4, 4.40, false},
      {"PZ/2/24", 5, "2", "A0001", 350, 0.11, false},  {"PZ/2/24", 5, "1", "A0013", 100, 12.0, false},
      {"WZ/3/24", 8, "1", "A0015", 1, 25.0, false},    {"WZ/3/24", 8, "1", "A0016", 2, 7.50, false},
      {"WZ/3/24", 8, "3", "A0001", 5, 0.12, false},    {"WZ/4/24", 9, "1", "B0100", 1, 29.0, false},
      {"WZ/4/24", 9, "1", "A0002", 40, 0.08, true},    {"WZ/5/24", 10, "1", "A0014", 6, 14.99, false},
  };
  TableWriter t(rt, path(dir, "DOW.DBF"), kLines);
  if (!t.ok()) return false;
  for (const auto& r : lines)
    t.add({r.nr, Date::fromYmd(2024, 1, r.day), r.mag, r.indeks, r.ilosc, r.cena}, r.deleted);
  return t.close();
}

}  // namespace

bool writeSmallSample(Runtime& rt, const std::string& dir) {
  // Stops at the first table that fails; tables written before it are left in the directory.
  return writeSampleMapping(rt, dir) && writeSampleItems(rt, dir) && writeSampleLines(rt, dir);
}

bool writeLargeSample(Runtime& rt, const std::string& dir, const LargeSample& sizes) {
  // At least 1, because target() takes a remainder by it. With an empty mapping, targets still
  // name row 0's code.
  const long n = sizes.mapping > 0 ? sizes.mapping : 1;
  // Warehouses cycle "1", "2", "3" with the row number, so a row number alone fixes both warehouse
  // and code.
  auto mag = [](long i) { return std::string(1, char('1' + i % 3)); };
  if (sizes.mapping >= 0) {
    TableWriter t(rt, path(dir, "MAPKOD.DBF"), kMapping);
    if (!t.ok()) return false;
    for (long i = 0; i < sizes.mapping; ++i)
      t.add({mag(i), code('A', i), "Pozycja " + std::to_string(i), code('N', i), double(i % 1000), ""});
    if (!t.close()) return false;
  }
  Lcg rnd{sizes.seed};
  // A target row: nine in ten take a mapped warehouse and code, the rest an
  // unknown code.
  auto target = [&](long j, std::string& m, std::string& c) {
    uint32_t r = rnd.next();
    // Picks a mapping row; using the same i for warehouse and code makes the pair one that the
    // mapping really holds.
    long i = long(r % uint32_t(n));
    m = mag(i);
    // The number has 31 bits, so its top three, r >> 28, run from 0 to 7 and about one row in
    // eight gets a 'Z' code, which the mapping never contains.
    c = (r >> 28) == 0 ? code('Z', j) : code('A', i);
  };
  // A negative size for AS means as many rows as the mapping; a negative size for DOW leaves that
  // table out.
  long asRows = sizes.as >= 0 ? sizes.as : sizes.mapping;
  if (asRows >= 0) {
    TableWriter t(rt, path(dir, "AS.DBF"), kItems);
    if (!t.ok()) return false;
    std::string m, c;
    for (long j = 0; j < asRows; ++j) {
      target(j, m, c);
      t.add({m, c, "Towar " + std::to_string(j), "szt", double(j % 500) / 4, double(j % 77)});
    }
    if (!t.close()) return false;
  }
  if (sizes.dow >= 0) {
    TableWriter t(rt, path(dir, "DOW.DBF"), kLines);
    if (!t.ok()) return false;
    std::string m, c;
    for (long j = 0; j < sizes.dow; ++j) {
      // Continues the sequence where the AS rows left it, so changing the AS size also changes
      // which codes appear here.
      target(j, m, c);
      t.add({code('D', j / 10), Date::fromYmd(2024, 1 + int(j % 12), 1 + int(j % 28)), m, c, double(j % 90) + 1,
             double(j % 300) / 3});
    }
    if (!t.close()) return false;
  }
  (void)rt;
  return true;
}
