// Names with Polish letters: the program holds them in code page 852, Linux
// keeps them in UTF-8. Checked through the file service the procedures use,
// against the names as they really are on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "os/portable/utf8_names.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

namespace {

// "łąka" in code page 852 and in UTF-8.
const std::string kLakaCp852 = "\x88\xA5ka";
const std::string kLakaUtf8 = "\xC5\x82\xC4\x85ka";

std::vector<std::string> namesOnDisk(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readAll(Files& files, const std::string& name) {
  int h = files.open(name, FO_READ).handle;
  if (h < 0) return "<not opened>";
  char buf[64];
  int64_t n = files.read(h, buf, sizeof buf);
  files.close(h);
  return std::string(buf, size_t(std::max<int64_t>(n, 0)));
}

bool writeNew(Files& files, const std::string& name, const std::string& bytes) {
  int h = files.create(name).handle;
  if (h < 0) return false;
  bool ok = files.write(h, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
  return files.close(h) && ok;
}

TEST(FileNameEncoding, EveryCodePageLetterSurvivesTheRoundTrip) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string name = "a" + std::string(1, char(b)) + ".txt";
    const std::string stored = os::utf8FromCp852(name);
    EXPECT_NE(stored, name) << b;
    EXPECT_EQ(os::cp852FromUtf8(stored), name) << b;
  }
  EXPECT_EQ(os::utf8FromCp852(kLakaCp852 + ".txt"), kLakaUtf8 + ".txt");
  EXPECT_EQ(os::utf8FromCp852("MAPKOD.DBF"), "MAPKOD.DBF");
}

TEST(FileNameEncoding, StoredNamesWithoutACodePageFormComeBackAsTheyAre) {
  const char* cases[] = {
      "\x88\xA5ka.txt",         // code page bytes, not UTF-8
      "caf\xE2\x82\xAC.txt",    // UTF-8 of a character the code page lacks (euro sign)
      "\xC0\xAF.txt",           // an overlong UTF-8 form
      "ab\xC5",                 // cut off in the middle of a character
  };
  for (const char* c : cases) EXPECT_EQ(os::cp852FromUtf8(c), c) << testing::PrintToString(c);
}

TEST(FileNameEncoding, TypedNameIsStoredInUtf8AndShownInTheCodePage) {
  TempDir dir;
  Runtime rt;
  ASSERT_TRUE(writeNew(rt.files, kLakaCp852 + ".txt", "trawa"));
  EXPECT_EQ(namesOnDisk(dir.path()), std::vector<std::string>{kLakaUtf8 + ".txt"});
  EXPECT_TRUE(rt.files.exists(kLakaCp852 + ".txt"));
  EXPECT_EQ(readAll(rt.files, kLakaCp852 + ".txt"), "trawa");
  std::vector<DirEntry> listed = rt.files.directory("*.txt");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, kLakaCp852 + ".txt");

  // A directory too, and a file in it.
  ASSERT_EQ(rt.files.makeDirectory(kLakaCp852), 0);
  ASSERT_TRUE(writeNew(rt.files, kLakaCp852 + "/" + kLakaCp852 + ".txt", "x"));
  EXPECT_EQ(namesOnDisk(dir.path() + "/" + kLakaUtf8), std::vector<std::string>{kLakaUtf8 + ".txt"});
  EXPECT_TRUE(rt.files.erase(kLakaCp852 + ".txt"));
  EXPECT_EQ(namesOnDisk(dir.path()), std::vector<std::string>{kLakaUtf8});
}

// A file another program stored under the code page bytes themselves: found,
// read, replaced in place (not doubled) and deleted under its listed name.
TEST(FileNameEncoding, NameStoredInCodePageBytesIsStillFound) {
  TempDir dir;
  Runtime rt;
  writeFile(dir.path() + "/" + kLakaCp852 + ".txt", "stary");
  std::vector<DirEntry> listed = rt.files.directory("*.txt");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, kLakaCp852 + ".txt");
  EXPECT_TRUE(rt.files.exists(kLakaCp852 + ".txt"));
  EXPECT_EQ(readAll(rt.files, kLakaCp852 + ".txt"), "stary");

  ASSERT_TRUE(writeNew(rt.files, kLakaCp852 + ".txt", "nowy"));
  EXPECT_EQ(namesOnDisk(dir.path()), std::vector<std::string>{kLakaCp852 + ".txt"});
  EXPECT_EQ(readAll(rt.files, kLakaCp852 + ".txt"), "nowy");
  EXPECT_TRUE(rt.files.erase(kLakaCp852 + ".txt"));
  EXPECT_TRUE(namesOnDisk(dir.path()).empty());
}

// Data-file names are ASCII: stored byte for byte as the settings made them.
TEST(FileNameEncoding, AsciiNamesAreStoredAsGiven) {
  TempDir dir;
  Runtime rt;
  ASSERT_TRUE(writeNew(rt.files, "MAPKOD_.NTX", "i"));
  ASSERT_TRUE(writeNew(rt.files, "zdublowa.prn", "r"));
  EXPECT_EQ(namesOnDisk(dir.path()), (std::vector<std::string>{"MAPKOD_.NTX", "zdublowa.prn"}));
}

}  // namespace
