// Code page 852 texts and UTF-16 at the Windows calls, and the computer
// name from COMPUTERNAME.
#include "os/win32/wide_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "os/environment.h"
#include "tests/support/testing.h"

namespace {

using os::win32::narrow;
using os::win32::widen;

TEST(WideText, EveryByteComesBackAndAsciiStaysAsItIs) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(char(b));
  const std::wstring wide = widen(all);
  ASSERT_EQ(wide.size(), all.size());
  for (int b = 1; b < 128; ++b) EXPECT_EQ(int(wide[size_t(b - 1)]), b);
  bool lossless = true;
  EXPECT_EQ(narrow(wide, &lossless), all);
  EXPECT_TRUE(lossless);
}

TEST(WideText, PolishLettersAndFramesAreTheirUnicodeCharacters) {
  EXPECT_EQ(widen("\xA5\xA4\x86\x8F\xA9\xA8\x88\x9D\xE4\xE3\xA2\xE0\x98\x97\xBE\xBD\xAB\x8D"),
            L"\u0105\u0104\u0107\u0106\u0119\u0118\u0142\u0141\u0144\u0143\u00F3\u00D3\u015B\u015A\u017C\u017B"
            L"\u017A\u0179");
  EXPECT_EQ(widen("\xC9\xCD\xBB\xB3\xC4"), L"\u2554\u2550\u2557\u2502\u2500");
}

TEST(WideText, ACharacterTheCodePageLacksBecomesAQuestionMark) {
  bool lossless = true;
  EXPECT_EQ(narrow(L"a\u4E2Db\u20AC", &lossless), "a?b?");
  EXPECT_FALSE(lossless);
}

TEST(WideText, AnEntryGoesByANameTheCodePageCanWriteOrByNone) {
  struct Case {
    const wchar_t* longName;
    const wchar_t* shortName;
    bool named;
    std::string name;
  } cases[] = {
      {L"as.dbf", L"", true, "as.dbf"},
      {L"\u017C\u00F3\u0142w.txt", L"", true, "\xBE\xA2\x88w.txt"},  // Polish letters: the long name
      {L"\u017C\u00F3\u0142w.txt", L"3D1F~1.TXT", true, "\xBE\xA2\x88w.txt"},
      // A character the code page lacks: the short name where the volume keeps one ...
      {L"cena\u20AC.txt", L"CENA~1.TXT", true, "CENA~1.TXT"},
      // ... and none at all where it keeps none, or where the short name
      // cannot be written either, rather than a name with '?' in it.
      {L"cena\u20AC.txt", L"", false, ""},
      {L"\u4E2D\u6587.txt", L"\u4E2D~1.TXT", false, ""},
  };
  for (const Case& c : cases) {
    std::string name = "unchanged";
    EXPECT_EQ(os::win32::entryName(c.longName, c.shortName, name), c.named) << c.name;
    if (c.named) {
      EXPECT_EQ(name, c.name);
    }
  }
}

TEST(Environment, TheComputerNameComesFromCOMPUTERNAMEInTheCodePage) {
  wchar_t old[256];
  const DWORD had = GetEnvironmentVariableW(L"COMPUTERNAME", old, 256);
  SetEnvironmentVariableW(L"COMPUTERNAME", L"KASA-\u0141\u00D3D\u0179");
  EXPECT_EQ(os::computerName(), "KASA-\x9D\xE0" "D\x8D");
  // Empty or unset: the system's own name.
  SetEnvironmentVariableW(L"COMPUTERNAME", nullptr);
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(name, &n));
  EXPECT_EQ(os::computerName(), narrow(std::wstring(name, n)));
  EXPECT_FALSE(os::computerName().empty());
  SetEnvironmentVariableW(L"COMPUTERNAME", had ? old : nullptr);
}

}  // namespace
