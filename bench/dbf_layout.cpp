/*
 * Turns the start of a table file into field offsets, a record length and a record count. The file
 * reader takes the fixed 32 bytes first, learns the header length from them, then passes the whole
 * header and the file size to the parser. Both return false with the reason in `why`.
 * Record-number text, the blank test and the file lookup stand apart from that path.
 */
#include "bench/dbf_layout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace floorbench {

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The length a field takes in the record, by the engine's type rules; 0 for
// a type letter the engine refuses.
uint32_t fieldLength(char type, uint8_t len, uint8_t dec) {
  switch (type) {
    // The decimals byte is the high byte of a character field's length: len 44 with dec 1 gives
    // 300.
    case 'C': return len + 256u * dec;
    case 'N': case 'F': return len;
    case 'D': return len == 3 ? 3 : 8;
    case 'L': return 1;
    case 'M': return len == 4 ? 4 : 10;
    case 'I': return (len >= 1 && len <= 4) || len == 8 ? len : 4;
    case '2': case '4': return uint32_t(type - '0');
    case 'B': case '8': return 8;
    default: return 0;
  }
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

const DbfField* DbfLayout::field(std::string_view upperName) const {
  for (const DbfField& f : fields)
    if (f.name == upperName) return &f;
  return nullptr;
}

bool parseDbfLayout(std::string_view head, uint64_t fileSize, DbfLayout& out, std::string& why) {
  const auto* b = reinterpret_cast<const uint8_t*>(head.data());
  if (head.size() < 32) return why = "short header", false;
  uint8_t version = b[0];
  if (version != 0x03 && version != 0x30 && version != 0x83 && version != 0xF5)
    return why = "not a dBASE III table", false;
  out = DbfLayout{};
  out.headerLength = u16(b + 8);
  uint16_t recordLength = u16(b + 10);
  if (head.size() < out.headerLength) return why = "short descriptors", false;
  size_t n = out.headerLength >= 32 ? (out.headerLength - 32) / 32 : 0;
  // Byte 0 of a record is its deletion flag, so fields of 2 and 10 bytes start at 1 and 3.
  uint32_t offset = 1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* d = b + 32 + 32 * i;
    if (d[0] == 0x0D) break;
    // A zero type also ends this version's list; otherwise it would be refused below as a bad
    // descriptor.
    if (version == 0x30 && d[11] == 0x00) break;
    DbfField f;
    for (size_t k = 0; k < 10 && d[k]; ++k) f.name += upper(char(d[k]));
    f.type = char(d[11]);
    f.length = fieldLength(f.type, d[16], d[17]);
    if (f.name.empty() || f.length == 0) return why = "bad field descriptor", false;
    f.offset = offset;
    offset += f.length;
    out.fields.push_back(std::move(f));
  }
  // The sum includes the flag byte. Passing this check also means recordLength is at least 2, so
  // the division below is defined.
  if (out.fields.empty() || offset != recordLength) return why = "record length disagrees with the fields", false;
  out.recordLength = recordLength;
  // Counted from the file size, not the header; a partial tail is dropped. Header 194, records of
  // 34, size 535: 341 / 34 gives 10.
  out.count = fileSize > out.headerLength ? uint32_t((fileSize - out.headerLength) / recordLength) : 0;
  return true;
}

bool readDbfLayout(const std::string& path, DbfLayout& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return why = "cannot open " + path, false;
  std::string head(32, '\0');
  in.read(head.data(), 32);
  if (in.gcount() != 32) return why = path + ": short header", false;
  uint16_t hdrLen = u16(reinterpret_cast<const uint8_t*>(head.data()) + 8);
  if (hdrLen > 32) {
    head.resize(hdrLen);
    in.read(head.data() + 32, hdrLen - 32);
    // Cut back to the bytes that arrived, so a truncated header is refused instead of parsed as
    // zeros.
    head.resize(32 + size_t(in.gcount()));
  }
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) return why = path + ": " + ec.message(), false;
  if (!parseDbfLayout(head, size, out, why)) return why = path + ": " + why, false;
  return true;
}

std::string str4(uint32_t recno) {
  // Numbers too wide for four places all become the same stars; 42 becomes two spaces and "42".
  if (recno >= 10000) return "****";
  std::string s = std::to_string(recno);
  return std::string(4 - s.size(), ' ') + s;
}

bool emptyText(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r' && p[i] != '\n') return false;
  return true;
}

std::string findFileNoCase(const std::string& dir, std::string_view name) {
  namespace fs = std::filesystem;
  std::string lower(name);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  std::error_code ec;
  fs::path exact = fs::path(dir) / lower;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  std::vector<std::string> matches;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    // Equal lengths are required first, since std::equal below is bounded only by n.
    if (n.size() != lower.size() || !e.is_regular_file(ec)) continue;
    bool same = std::equal(n.begin(), n.end(), lower.begin(), [](char a, char b) {
      return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
    if (same) matches.push_back(e.path().string());
  }
  if (matches.empty()) return "";
  // The smallest path wins, so the choice doesn't depend on directory order.
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace floorbench
