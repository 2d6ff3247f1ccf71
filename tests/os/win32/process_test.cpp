// Starting the mailer on Windows: every argument arrives as exactly one
// argument whatever it holds, no shell reads the command line, a bare name
// means the current directory, the standard handles are the null device and
// the exit code comes back.
#include "os/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "os/win32/wide_text.h"
#include "tests/support/testing.h"

namespace {

// The stand-in mailer (args_child.cpp), built beside this test.
std::wstring childProgram() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"win_args_child.exe";
}

struct ChildReport {
  std::string handles;              // the types of stdin, stdout, stderr
  std::vector<std::wstring> argv;   // as the child's command line splits
};

ChildReport readReport(const std::string& bytes) {
  ChildReport r;
  const size_t nl = bytes.find('\n');
  if (nl == std::string::npos) return r;
  r.handles = bytes.substr(0, nl);
  for (size_t at = nl + 1; at + 4 <= bytes.size();) {
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    at += 4;
    std::wstring arg(n, L'\0');
    std::memcpy(arg.data(), bytes.data() + at, n * sizeof(wchar_t));
    at += n * sizeof(wchar_t);
    r.argv.push_back(arg);
  }
  return r;
}

class Win32ProcessTest : public ::testing::Test {
 protected:
  Win32ProcessTest() {
    EXPECT_TRUE(CopyFileW(childProgram().c_str(), L"BLAT.EXE", FALSE)) << "win_args_child.exe not built?";
  }
  ~Win32ProcessTest() override {
    SetEnvironmentVariableA("MAPKOD_CHILD_EXIT", nullptr);
    SetEnvironmentVariableA("MAPKOD_CHILD_SIGNAL", nullptr);
  }
  TempDir dir;
};

TEST_F(Win32ProcessTest, EveryArgumentArrivesExactlyAndNoShellReadsThem) {
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "quote\"inside",
      "\"",
      "trailing\\",
      "C:\\dir with blank\\",
      "back\\\\slash\\\"quote",
      "tab\there",
      "line\nbreak",
      "a@b.pl; touch pwned",
      "& | > < ^ %PATH% $HOME `x`",
      "za\xBE\xA2\x88\x86 g\xA9\x98l\xA5",  // code page 852: the letters below
  };
  ASSERT_EQ(os::runProgram("BLAT.EXE", args), 0);
  const ChildReport r = readReport(dir.read("args.bin"));
  ASSERT_EQ(r.argv.size(), args.size() + 1);
  EXPECT_EQ(r.argv[0], L"BLAT.EXE");
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(r.argv[i + 1], os::win32::widen(args[i])) << args[i];
  EXPECT_EQ(r.argv.back(), L"za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105");
  EXPECT_FALSE(dir.exists("pwned"));
}

TEST_F(Win32ProcessTest, OutputGoesNowhereAndTheExitCodeComesBack) {
  SetEnvironmentVariableA("MAPKOD_CHILD_EXIT", "7");
  EXPECT_EQ(os::runProgram("BLAT.EXE", {}), 7);
  const ChildReport r = readReport(dir.read("args.bin"));
  EXPECT_EQ(r.handles, "char char char");  // NUL, not a console, file or pipe
  // A code beyond what a POSIX exit status holds answers 255.
  SetEnvironmentVariableA("MAPKOD_CHILD_EXIT", "300");
  EXPECT_EQ(os::runProgram("BLAT.EXE", {}), 255);
}

TEST_F(Win32ProcessTest, OnlyTheNullDeviceIsInherited) {
  // An inheritable handle of the program (an event the child would set if it
  // had it); the stand-in mailer is told its number.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  SetEnvironmentVariableA("MAPKOD_CHILD_SIGNAL", std::to_string(uintptr_t(event)).c_str());
  EXPECT_EQ(os::runProgram("BLAT.EXE", {}), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT)) << "the mailer got the program's handle";
  EXPECT_EQ(readReport(dir.read("args.bin")).handles, "char char char");
  CloseHandle(event);
}

TEST_F(Win32ProcessTest, ABareNameIsOnlyLookedForInTheCurrentDirectory) {
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  ASSERT_TRUE(CopyFileW(L"BLAT.EXE", L"sub\\mailer.exe", FALSE));
  EXPECT_EQ(os::runProgram("sub/mailer.exe", {"x"}), 0);
  EXPECT_EQ(os::runProgram("mailer.exe", {"x"}), os::kProgramNotStarted);
  // On PATH (the system directory) but not here.
  EXPECT_EQ(os::runProgram("cmd.exe", {"/c", "echo"}), os::kProgramNotStarted);
}

TEST_F(Win32ProcessTest, WhatCannotBeStartedSaysSo) {
  dir.write("garbage.exe", "not a program");
  EXPECT_EQ(os::runProgram("", {}), os::kProgramNotStarted);
  EXPECT_EQ(os::runProgram("missing.exe", {}), os::kProgramNotStarted);
  EXPECT_EQ(os::runProgram("garbage.exe", {}), os::kProgramNotStarted);
}

}  // namespace
