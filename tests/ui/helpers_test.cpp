/*
 * Checks the small helpers for two-digit numbers, blank removal and file lookup. The lookup tests
 * run in a temporary directory, since FILE_X is given names without a path.
 */
#include "ui/helpers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/runtime.h"
#include "runtime/set.h"
#include "tests/support/testing.h"

TEST(Str2, TwoDigitsWithLeadingZero) {
  // Above 99 only the last two digits stay (100 gives "00"), a negative number too wide gives
  // "**", and a half rounds up (8.5 gives "09").
  const std::pair<double, const char*> cases[] = {
      {0, "00"}, {1, "01"}, {7, "07"}, {9, "09"}, {10, "10"}, {51, "51"}, {99, "99"},
      {100, "00"}, {1000, "00"}, {-1, "-1"}, {-9, "-9"}, {-10, "**"}, {-99, "**"}, {3.4, "03"}, {8.5, "09"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(STR2(n), want) << n;
}

TEST(UsunSpacje, RemovesBlanksOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"a b  c", "abc"}, {"", ""}, {"   ", ""}, {"a\tb", "a\tb"}, {" x ", "x"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(USUN_SPACJE(in), want) << in;
}

TEST(FileX, FindsTheFileWhateverTheCaseAndBlanks) {
  TempDir dir;
  Runtime rt;
  SET(rt, SET_FILECASE, "LOWER");
  SET(rt, SET_DIRCASE, "LOWER");
  SET(rt, SET_TRIMFILENAME, true);
  // The settings ask for lower case, so finding this name shows that the lookup does not depend on
  // them alone.
  dir.write("MAPKOD.DBF", "");  // stored in capitals
  std::filesystem::create_directory(dir.path() + "/as.dbf");
  const std::pair<const char*, bool> cases[] = {
      {"MAPKOD.DBF", true}, {"mapkod.dbf", true}, {" MAP KOD . DBF ", true}, {"mapkod.ntx", false},
      {"AS.DBF", false},  // only a directory of that name
      {"*.prn", false},   {"", false}, {"\\", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(FILE_X(rt, name), want) << '"' << name << '"';
  // The same pattern answered false above; only now is there a file for it to match.
  dir.write("x.prn", "");
  EXPECT_TRUE(FILE_X(rt, "*.PRN"));
  EXPECT_FALSE(FILE_X(rt, std::string(300, 'a')));
}

TEST(FileX, WorksWithoutTheJobsSettingsToo) {
  TempDir dir;
  Runtime rt;
  dir.write("mapkod.dbf", "");
  EXPECT_TRUE(FILE_X(rt, "MAPKOD.DBF"));
}
