// mapkod-edge-sample DIR [--mapping N] [--as N] [--dow N] [--seed N]
//                        [--mapping-widths MAG,INDEKS] [--target-widths MAG,INDEKS]
//                        [--new-width N] [--sww-width N] [--first-ampersand]
//
// Tables for the oracle test: MAPKOD.DBF, AS.DBF and DOW.DBF full of the cases
// where the job's rules are subtle, written straight as bytes (no part of the
// program's table engine), deterministic for a seed:
// - mapping rows for one warehouse and old code several times over, also
//   with record numbers from 10000 on, whose "****" in the index key puts
//   them before the rows 1000-9999 of the same code;
// - groups of equal new codes (also across warehouses), blank new codes,
//   codes of only tabs and blanks, codes with a leading blank or a leading
//   tab, codes with bytes above 127, new codes that are old codes too (chains);
// - deleted mapping rows (some the first of their code), stale and kept
//   duplicate marks, names left blank;
// - target rows with known, unknown and chained codes, codes of another
//   warehouse, deleted rows; in DOW.DBF MAG and INDEKS are not adjacent.
// Field widths can differ between the tables (--target-widths, --new-width)
// to reach the rules of seek texts that are longer or shorter than the key.
// --first-ampersand makes the first new code of the report's order begin
// with the report's start value "&^&^%&^%" (and leaves out the codes that
// would sort before it).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sample_rng.h"

namespace {

struct Column {
  const char* name;
  char type;
  uint32_t length;
  uint32_t decimals = 0;
};

// A table built in memory and written with one write.
class TableBytes {
 public:
  explicit TableBytes(std::vector<Column> columns) : columns_(std::move(columns)) {
    for (const Column& c : columns_) recordLength_ += c.length;
  }
  // Values already as field bytes (fit() them); a short list leaves blanks.
  void add(const std::vector<std::string>& values, bool deleted) {
    std::string rec(recordLength_, ' ');
    rec[0] = deleted ? '*' : ' ';
    size_t at = 1;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i < values.size()) rec.replace(at, columns_[i].length, fit(values[i], columns_[i].length));
      at += columns_[i].length;
    }
    records_ += rec;
    ++count_;
  }
  bool write(const std::string& path) const {
    std::string out(32, '\0');
    uint32_t headerLength = 32 + 32 * uint32_t(columns_.size()) + 2;
    out[0] = 0x03;
    out[1] = char(124), out[2] = 1, out[3] = 15;  // 2024-01-15
    put32(out, 4, count_);
    put16(out, 8, headerLength);
    put16(out, 10, recordLength_);
    for (const Column& c : columns_) {
      std::string d(32, '\0');
      std::memcpy(d.data(), c.name, std::strlen(c.name));
      d[11] = c.type;
      d[16] = char(c.length & 0xFF);
      d[17] = char(c.type == 'C' ? c.length >> 8 : c.decimals);
      out += d;
    }
    out += '\x0D';
    out += '\0';
    out += records_;
    out += '\x1A';
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(out.data(), std::streamsize(out.size()));
    return bool(f);
  }
  static std::string fit(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
  }

 private:
  static void put16(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v & 0xFF), s[at + 1] = char(v >> 8 & 0xFF);
  }
  static void put32(std::string& s, size_t at, uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
  }
  std::vector<Column> columns_;
  uint32_t recordLength_ = 1;
  uint32_t count_ = 0;
  std::string records_;
};

struct Options {
  std::string dir;
  long mapping = 12000, as = 3000, dow = 20000;
  uint64_t seed = 1;
  uint32_t mapMag = 1, mapIndeks = 8, targetMag = 1, targetIndeks = 8, newWidth = 8, swwWidth = 1;
  bool firstAmpersand = false;
};

using floorbench::Rng;

std::string fmt(const char* f, unsigned long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, f, n);
  return buf;
}

std::string number(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  std::string s = buf;
  return s.size() > size_t(width) ? std::string(size_t(width), '*') : s;
}

struct MapRow {
  std::string mag, indeks, newIndeks;
};

// The new code of mapping row r: one of the kinds the rules tell apart.
std::string newCode(const Options& o, Rng& rnd, long r, const std::vector<MapRow>& rows) {
  uint32_t p = rnd.below(100);
  if (o.firstAmpersand && (r == 2 || r == 5)) return "&^&^%&^%";
  if (p < 3) return "";
  if (p == 3) return "\t  \t";
  if (p < 6 && !o.firstAmpersand) return " " + fmt("N%06lu", r);
  if (p == 6 && !o.firstAmpersand) return "\t" + fmt("T%06lu", r);
  if (p < 27) return fmt("D%07lu", rnd.below(uint32_t(o.mapping / 8 + 1)));
  if (p < 32 && !rows.empty()) return rows[rnd.below(uint32_t(rows.size()))].indeks;
  if (p == 32) return "\xA5\x86" + fmt("%06lu", r);
  return fmt("N%07lu", r);
}

bool writeMapping(const Options& o, Rng& rnd, std::vector<MapRow>& rows) {
  TableBytes t({{"MAG", 'C', o.mapMag},
                {"INDEKS", 'C', o.mapIndeks},
                {"NAZWA", 'C', 30},
                {"NEW_INDEKS", 'C', o.newWidth},
                {"ILOSC", 'N', 14, 3},
                {"SWW", 'C', o.swwWidth}});
  for (long r = 1; r <= o.mapping; ++r) {
    MapRow m;
    uint32_t p = rnd.below(100);
    if (r >= 10000 && p < 15) {
      // The same warehouse and code as a row below 1000 or within 1000-9999.
      long from = p < 7 ? 1 + rnd.below(999) : 1000 + rnd.below(9000);
      m = rows[size_t(from - 1)];
    } else if (r > 1 && p < 25) {
      m = rows[rnd.below(uint32_t(rows.size()))];
    } else {
      m.mag = std::string(1, char('1' + rnd.below(3)));
      m.indeks = fmt("A%07lu", r);
    }
    m.mag = TableBytes::fit(m.mag, o.mapMag);
    m.indeks = TableBytes::fit(m.indeks, o.mapIndeks);
    m.newIndeks = TableBytes::fit(newCode(o, rnd, r, rows), o.newWidth);
    bool deleted = rnd.below(100) < 4 && !(o.firstAmpersand && (r == 2 || r == 5));
    std::string nazwa = rnd.below(10) == 0 ? "" : "Pozycja " + std::to_string(r);
    double ilosc = rnd.below(20) == 0 ? 0 : (double(rnd.below(2000000)) - 500000) / 8;
    std::string sww = rnd.below(100) < (deleted ? 50u : 5u) ? "X" : "";
    t.add({m.mag, m.indeks, nazwa, m.newIndeks, number(ilosc, 14, 3), sww}, deleted);
    rows.push_back(m);
  }
  return t.write(o.dir + "/MAPKOD.DBF");
}

// MAG and INDEKS of a target row, at the target's widths.
void targetCodes(const Options& o, Rng& rnd, long j, const std::vector<MapRow>& rows, std::string& mag,
                 std::string& indeks) {
  uint32_t p = rnd.below(100);
  const MapRow* m = rows.empty() ? nullptr : &rows[rnd.below(uint32_t(rows.size()))];
  if (!m || p >= 85) {
    mag = std::string(1, char('1' + rnd.below(3)));
    indeks = fmt("Z%07lu", j);
  } else if (p < 75) {
    mag = m->mag, indeks = m->indeks;
  } else if (p < 80) {
    mag = m->mag, indeks = m->newIndeks;
  } else {
    mag = std::string(1, m->mag[0] == '3' ? '1' : char(m->mag[0] + 1)), indeks = m->indeks;
  }
  mag = TableBytes::fit(mag, o.targetMag);
  indeks = TableBytes::fit(indeks, o.targetIndeks);
}

bool writeTargets(const Options& o, Rng& rnd, const std::vector<MapRow>& rows) {
  TableBytes items({{"MAG", 'C', o.targetMag}, {"INDEKS", 'C', o.targetIndeks}, {"NAZWA", 'C', 20}});
  std::string mag, indeks;
  for (long j = 1; j <= o.as; ++j) {
    targetCodes(o, rnd, j, rows, mag, indeks);
    items.add({mag, indeks, "Towar " + std::to_string(j)}, rnd.below(100) < 3);
  }
  TableBytes lines({{"NR_DOK", 'C', 10},
                    {"MAG", 'C', o.targetMag},
                    {"DATA", 'D', 8},
                    {"ILOSC", 'N', 10, 2},
                    {"INDEKS", 'C', o.targetIndeks}});
  for (long j = 1; j <= o.dow; ++j) {
    targetCodes(o, rnd, j, rows, mag, indeks);
    lines.add({fmt("WZ/%lu", j / 7), mag, "20240115", number(double(j % 400) / 4, 10, 2), indeks},
              rnd.below(100) < 3);
  }
  return items.write(o.dir + "/AS.DBF") && lines.write(o.dir + "/DOW.DBF");
}

bool widths(const char* text, uint32_t& a, uint32_t& b) {
  unsigned x = 0, y = 0;
  if (std::sscanf(text, "%u,%u", &x, &y) != 2 || x < 1 || y < 1 || x > 250 || y > 250) return false;
  a = x, b = y;
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: mapkod-edge-sample DIR [--mapping N] [--as N] [--dow N] [--seed N]\n"
               "         [--mapping-widths MAG,INDEKS] [--target-widths MAG,INDEKS] [--new-width N]\n"
               "         [--sww-width N] [--first-ampersand]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return usage();
  Options o;
  o.dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--first-ampersand") {
      o.firstAmpersand = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    long n = std::atol(v);
    if (a == "--mapping") o.mapping = n;
    else if (a == "--as") o.as = n;
    else if (a == "--dow") o.dow = n;
    else if (a == "--seed") o.seed = uint64_t(n);
    else if (a == "--new-width" && n >= 1 && n <= 250) o.newWidth = uint32_t(n);
    else if (a == "--sww-width" && n >= 1 && n <= 250) o.swwWidth = uint32_t(n);
    else if (a == "--mapping-widths" && widths(v, o.mapMag, o.mapIndeks)) continue;
    else if (a == "--target-widths" && widths(v, o.targetMag, o.targetIndeks)) continue;
    else return usage();
  }
  if (o.mapping < 0 || o.as < 0 || o.dow < 0) return usage();
  std::error_code ec;
  std::filesystem::create_directories(o.dir, ec);
  Rng rnd{o.seed * 0x9E3779B97F4A7C15ull + 1};
  std::vector<MapRow> rows;
  if (!writeMapping(o, rnd, rows) || !writeTargets(o, rnd, rows)) {
    std::fprintf(stderr, "mapkod-edge-sample: cannot write the tables in %s\n", o.dir.c_str());
    return 1;
  }
  return 0;
}
