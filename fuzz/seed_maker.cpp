// Makes the seed inputs of the fuzz targets whose inputs are files the
// program itself writes (tables, index and memo files, report files), with
// the real table engine on the targets' own fixtures, so each seed is a
// well-formed file that the fuzzer then damages step by step:
//   fuzz-seed-maker fuzz/corpus
// writes CORPUS/TARGET/seed-NAME, replacing seeds of the same name.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/support/fixtures.h"
#include "fuzz/support/fuzz_runtime.h"
#include "pdf/koduj.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"
#include "storage/dbt_area.h"
#include "tools/sample_data.h"

namespace {

// The corpus directory, which main sets before any seed is made because seed() puts every path
// under it.
std::string outDir;
int written = 0;

// Creates the target's directory when it is missing and opens the file truncated, so a second run
// replaces a seed rather than adding to it. The stream is a temporary and closes at the end of its
// statement.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(outDir + "/" + target);
  std::ofstream(outDir + "/" + target + "/seed-" + name, std::ios::binary) << bytes;
  ++written;
}

// A table with a field of every type the engine writes, 5 records, one
// deleted, the memo texts in t.dbt.
void allTypes(FuzzRuntime& f) {
  // This area object only creates the files. It is closed before DBUSEAREA opens them again by
  // driver name for the records.
  DbtArea t(f.rt);
  for (const auto& fi : {fieldInfo("NAME", 'C', 12), fieldInfo("PRICE", 'N', 10, 2), fieldInfo("DAY", 'D', 8),
                         fieldInfo("OK", 'L', 1), fieldInfo("NOTE", 'M', 10), fieldInfo("COUNT", 'I', 4),
                         fieldInfo("RATE", 'B', 8, 3), fieldInfo("SHORT", 'M', 4)})
    t.addField(fi);
  OpenInfo info;
  info.file = "t";
  t.create(info);
  t.close();
  DBUSEAREA(f.rt, false, "DBFNTX", "t");
  for (int i = 1; i <= 5; ++i) {
    DBAPPEND(f.rt);
    fieldPut(f.rt, "FIELD", "NAME", Value(cp852("Żółć ") + std::to_string(i)));
    // Runs from -1765.5 in record 1 to 3172.5 in record 5, so the column holds both signs.
    fieldPut(f.rt, "FIELD", "PRICE", Value(i * 1234.5 - 3000));
    fieldPut(f.rt, "FIELD", "DAY", Value(Date::fromYmd(1999 + i, i, 10 + i)));
    fieldPut(f.rt, "FIELD", "OK", Value(i % 2 == 0));
    fieldPut(f.rt, "FIELD", "NOTE", Value(std::string(size_t(i * 150), char('a' + i))));
    // Record 5 gets -35000, which no longer fits in 16 bits.
    fieldPut(f.rt, "FIELD", "COUNT", Value(double(i * -7000)));
    fieldPut(f.rt, "FIELD", "RATE", Value(i / 3.0));
    fieldPut(f.rt, "FIELD", "SHORT", Value(std::string(size_t(i), 'q')));
    if (i == 3) DBDELETE(f.rt);
  }
  DBCLOSEALL(f.rt);
}

void tableSeeds() {
  {
    FuzzRuntime f;
    installStorage(f.rt);
    allTypes(f);
    // The option byte comes first and the table follows. It is built as a one-character string so
    // that the value 0 stays a byte of the input.
    for (uint8_t how : {0, 1, 4, 8, 9})
      seed("table_reader", "all_types_" + std::to_string(how), std::string(1, char(how)) + f.fs.get("t.dbf"));
  }
  {
    FuzzRuntime f;
    installStorage(f.rt);
    writeSmallSample(f.rt, ".");
    for (const char* name : {"MAPKOD.DBF", "AS.DBF", "DOW.DBF"}) {
      std::string bytes = f.fs.get(name);
      if (bytes.empty()) std::fprintf(stderr, "seed maker: no sample %s\n", name);
      seed("table_reader", std::string("sample_") + name, std::string(1, '\x0C') + bytes);
    }
  }
  seed("table_reader", "index_fixture", std::string(1, '\x08') + indexFixtureTable());
  // No records at all.
  FuzzRuntime f;
  installStorage(f.rt);
  DbfArea t(f.rt);
  t.addField(fieldInfo("CODE", 'C', 8));
  OpenInfo info;
  info.file = "t";
  t.create(info);
  t.close();
  seed("table_reader", "empty", std::string(1, '\x08') + f.fs.get("t.dbf"));
}

// Builds each index in a fresh runtime over the same 40 records, then writes it three times behind
// different leading bytes. The keys cover text, number and date, duplicates and their unique
// counterpart, and expressions of several fields.
void indexSeeds() {
  struct Key {
    const char* name;
    const char* text;
    bool unique;
  };
  // "deep" makes keys of 8 + 90 = 98 bytes, so few fit on a page and the 40 records need several
  // pages. "joined" ends in the record number, so no two of its keys are equal.
  for (const Key& k : {Key{"code", "CODE", false}, Key{"code_unique", "CODE", true},
                       Key{"upper_code", "UPPER(CODE)", false}, Key{"qty", "QTY", false},
                       Key{"day", "DTOS(DAY)", false}, Key{"deep", "CODE+STR(QTY,90)", false},
                       Key{"joined", "CODE+DTOS(DAY)+STR(RECNO(),6)", false}}) {
    FuzzRuntime f;
    installStorage(f.rt);
    f.fs.put("t.dbf", indexFixtureTable());
    DBUSEAREA(f.rt, false, "DBFNTX", "t");
    DBCREATEINDEX(f.rt, "t", k.text, {}, Value(k.unique));
    DBCLOSEALL(f.rt);
    const std::string ntx = f.fs.get("t.ntx");
    // An error answered with Default lets the command go on, so the report counter is checked as
    // well as the file.
    if (ntx.empty() || f.errors->reports) std::fprintf(stderr, "seed maker: index %s failed\n", k.text);
    // Each prefix is one option byte and eight characters, the width of CODE. The explicit length
    // keeps the leading zero byte, which would otherwise end the literal.
    seed("index_reader", std::string(k.name) + "_read", std::string("\x00K012    ", 9) + ntx);
    seed("index_reader", std::string(k.name) + "_write", std::string("\x08K0", 3) + "29    " + ntx);
    seed("index_reader", std::string(k.name) + "_shared", std::string("\x19K1", 3) + "      " + ntx);
  }
}

void memoSeeds() {
  FuzzRuntime f;
  installStorage(f.rt);
  f.fs.put("t.dbf", memoFixtureTable());
  // The fixture supplies only t.dbf, so the memo file to open with it is made here: a single
  // header block, with block 1 as the first place for a text.
  std::string empty(DbtArea::kBlockSize, '\0');
  empty[0] = 1;  // the next free block
  f.fs.put("t.dbt", empty);
  DBUSEAREA(f.rt, false, "DBFNTX", "t");
  const char* texts[] = {"short", "", "a text of two blocks"};
  for (int r = 0; r < kMemoRecords; ++r) {
    DBGOTO(f.rt, Value(long(r + 1)));
    std::string text = texts[r];
    // The three NOTE texts are thus a short one, an empty one and one of 700 bytes; SHORT gets 0,
    // 3 and 6 bytes.
    if (r == 2) text.resize(700, '.');
    fieldPut(f.rt, "FIELD", "NOTE", Value(text));
    fieldPut(f.rt, "FIELD", "SHORT", Value(std::string(size_t(r * 3), 'm')));
  }
  DBCLOSEALL(f.rt);
  // Taken after the close, when the records hold the block numbers the engine gave out.
  const std::string table = f.fs.get("t.dbf"), memo = f.fs.get("t.dbt");
  std::string fields;
  // Same layout as the memo_reader target takes apart: one option byte, 3 * 14 = 42 bytes of memo
  // fields, then the whole memo file. Changing the field width or the record count changes both
  // sides.
  for (int r = 0; r < kMemoRecords; ++r) fields += table.substr(memoFieldsOffset(r), kMemoFieldBytes);
  // Shared or not, with and without the write pass; the read-only bit stays clear.
  for (uint8_t how : {0, 1, 4, 5})
    seed("memo_reader", "texts_" + std::to_string(how), std::string(1, char(how)) + fields + memo);
}

// Report files as the job and the printing paths see them.
std::vector<std::pair<std::string, std::string>> reports() {
  const std::string crlf = "\r\n";
  std::string plain = crlf + "ZDUBLOWANE INDEKSY" + crlf + "  MAG  INDEKS   NOWY" + crlf + "  01   A100     B200" +
                      crlf + "  01   A101     B200" + crlf;
  std::string printer = "\x1B(s3B" + crlf + "Raport\x1B(s0B" + crlf + "\x1B&d0DPodkreslone\x1B&d@" + crlf +
                        "\x1B(10U\x1B(s0p16.67h8.5v0s0b3T" + crlf + "\x0C" + crlf + "Strona 2" + crlf;
  // Polish letters in both forms: overstruck as letter, backspace and mark, and as single code
  // page 852 bytes.
  std::string polish = "Z\b.ol\b/c\b'" + crlf + cp852("Zażółć gęślą jaźń") + crlf + "A\b,E\b," + crlf;
  std::string hp = kHpLargeSetup + "Duzy" + crlf + kHpSmallSetup + "Maly" + crlf;
  // Two overlong lines, then a carriage return without a line feed, and a last line with no line
  // end.
  std::string longLine = std::string(1500, 'x') + crlf + std::string(711, 'y') + "\r\n" + "\r" + std::string(300, 'z');
  std::string pages;
  for (int i = 0; i < 130; ++i) pages += crlf + "wiersz " + std::to_string(i) + (i % 61 == 60 ? "\x0C" : "");
  // Past one 20000-byte chunk of the graphic printer path, with sequences
  // and overstrike pairs near the border.
  std::string chunks;
  while (chunks.size() < 19990) chunks += "linia tekstu " + std::to_string(chunks.size()) + crlf;
  // The filler stops at 20007 bytes, so the 20000-byte border cuts its last line, and the pair and
  // the sequence come directly after that line.
  chunks += "a\b,\x1B(s3B" + std::string(30, 'w') + crlf + "koniec";
  return {{"plain", plain}, {"printer_codes", printer}, {"polish", polish}, {"hp_setup", hp},
          {"long_lines", longLine}, {"pages", pages}, {"chunk_border", chunks}};
}

void reportSeeds() {
  for (const auto& [name, text] : reports()) {
    // Only chunk_border, at 20053 bytes, is over this limit; it goes to the escape decoder alone.
    if (text.size() <= 8000) {
      seed("viewer_lines", name, std::string("\x0A\x18\x03\x03\x12\x04\x04\x06\x1F\x1E\x0D", 11) + text);
      // No leading bytes here, since the pdf_writer target uses its whole input as the report.
      seed("pdf_writer", name, text);
    }
    seed("escape_decoder", name + "_all", std::string("\x02\x00\x00", 3) + text);
    seed("escape_decoder", name + "_range", std::string("\x00\x02\x03", 3) + text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  outDir = argv[1];
  tableSeeds();
  indexSeeds();
  memoSeeds();
  reportSeeds();
  // A full run gives 61: 10 table, 21 index, 4 memo and 26 report seeds.
  std::printf("%d seeds written\n", written);
  return 0;
}
