/*
 * Checks the Polish code page conversion and the generator of large sample tables. The table tests
 * let writeLargeSample fill the fixture's temporary directory, then read the DBF files back,
 * either record by record through the storage commands or as raw bytes.
 */
#include "tools/sample_data.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/runtime.h"
#include "storage/commands.h"
#include "tests/support/testing.h"

namespace {

TEST(Cp852, PolishLettersBecomeTheirCodePageBytes) {
  EXPECT_EQ(cp852("ąćęłńóśźż"), "\xA5\x86\xA9\x88\xE4\xA2\x98\xAB\xBE");
  EXPECT_EQ(cp852("ĄĆĘŁŃÓŚŹŻ"), "\xA4\x8F\xA8\x9D\xE3\xE0\x97\x8D\xBD");
  EXPECT_EQ(cp852("Wkręt 4x40"), "Wkr\xA9t 4x40");
  // One '?' stands for one character, not one byte: the three UTF-8 bytes of € and the two of ß
  // give two marks in all.
  EXPECT_EQ(cp852("€ß"), "??");
}

class SampleDataTest : public ::testing::Test {
 protected:
  SampleDataTest() {
    recordErrors(rt);
    installStorage(rt);
  }
  ~SampleDataTest() override { DBCLOSEALL(rt); }

  std::vector<std::string> keys(const char* file, bool withMag) {
    std::vector<std::string> out;
    DBUSEAREA(rt, true, {}, file);
    for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1))
      out.push_back((withMag ? fieldGet(rt, "FIELD", "MAG").str() : std::string()) +
                    fieldGet(rt, "FIELD", "INDEKS").str());
    DBCLOSEAREA(rt);
    return out;
  }

  // Declared before the runtime so that the directory is entered first and removed last, after the
  // destructor has closed the tables in it.
  TempDir dir;
  Runtime rt;
};

TEST_F(SampleDataTest, LargeTablesHaveTheSizesAskedForAndMostlyMappedCodes) {
  LargeSample sizes;
  sizes.mapping = 300;
  sizes.as = 50;
  sizes.dow = 2000;
  ASSERT_TRUE(writeLargeSample(rt, ".", sizes));
  auto mapping = keys("MAPKOD.DBF", true);
  ASSERT_EQ(mapping.size(), 300u);
  std::set<std::string> known(mapping.begin(), mapping.end());
  EXPECT_EQ(known.size(), 300u);  // one mapping row per warehouse and code

  DBUSEAREA(rt, true, {}, "MAPKOD.DBF");
  std::set<std::string> newCodes;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1)) newCodes.insert(fieldGet(rt, "FIELD", "NEW_INDEKS").str());
  DBCLOSEAREA(rt);
  EXPECT_EQ(newCodes.size(), 300u);  // no duplicates

  EXPECT_EQ(keys("AS.DBF", true).size(), 50u);
  auto lines = keys("DOW.DBF", true);
  ASSERT_EQ(lines.size(), 2000u);
  size_t mapped = 0;
  for (const auto& k : lines) mapped += known.count(k);
  // Both bounds are strict: more than 1600 of the 2000 lines must have a mapping, yet at least one
  // must lack it.
  EXPECT_GT(mapped, 2000u * 80 / 100);
  EXPECT_LT(mapped, 2000u);
}

TEST_F(SampleDataTest, TheSameSeedGivesTheSameTables) {
  LargeSample sizes;
  sizes.mapping = 20;
  sizes.dow = 100;
  ASSERT_TRUE(writeLargeSample(rt, ".", sizes));
  std::string first = dir.read("DOW.DBF");
  ASSERT_TRUE(writeLargeSample(rt, ".", sizes));
  // A missing file reads as "", and substr(32) then throws, so two failed writes cannot pass as
  // equal.
  std::string second = dir.read("DOW.DBF");
  // The header carries the date of writing; the records must agree.
  EXPECT_EQ(first.substr(32), second.substr(32));
}

}  // namespace
