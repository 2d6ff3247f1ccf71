// What the Windows file and process backend relies on, checked where the
// tests run (Wine): share modes refuse with ERROR_SHARING_VIOLATION, byte-range
// locks work at every lock scheme's positions (some beyond 4 GiB, one near
// 2^63) within a process and across processes, 64-bit positions, and a command
// line quoted by the Windows argument rules reaches the child as the same
// arguments. The binary is its own child process: "--child-open FILE",
// "--child-lock FILE OFFSET LENGTH" and "--child-args OUT ARGS..." exit with
// the Windows error code of what they tried, 0 on success.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A Windows file handle that closes itself.
class File {
 public:
  File() = default;
  File(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_ALWAYS)
      : h_(CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(h_ == INVALID_HANDLE_VALUE ? GetLastError() : 0) {}
  ~File() {
    if (ok()) CloseHandle(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }
  HANDLE handle() const { return h_; }

  // The Windows error of an exclusive, non-waiting lock; 0 when it is held.
  DWORD lock(uint64_t offset, uint64_t length, bool exclusive = true) const {
    OVERLAPPED o{};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h_, flags, 0, DWORD(length), DWORD(length >> 32), &o) ? 0 : GetLastError();
  }
  DWORD unlock(uint64_t offset, uint64_t length) const {
    OVERLAPPED o{};
    o.Offset = DWORD(offset);
    o.OffsetHigh = DWORD(offset >> 32);
    return UnlockFileEx(h_, 0, DWORD(length), DWORD(length >> 32), &o) ? 0 : GetLastError();
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A fresh directory per test under the temporary directory.
class Win32Facts : public ::testing::Test {
 protected:
  void SetUp() override {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    dir_ = std::string(base) + "mapkod-facts-" + std::to_string(GetCurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::string& f : made_) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  std::string path(const std::string& name) {
    made_.push_back(dir_ + "\\" + name);
    return made_.back();
  }

 private:
  std::string dir_;
  std::vector<std::string> made_;
};

// Quotes one argument by the rules the C runtime and CommandLineToArgvW use:
// backslashes are literal unless they precede a quote, where they are doubled
// and the quote escaped.
std::string quoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') q.append(slashes * 2 + 1, '\\');
    else q.append(slashes, '\\');
    slashes = 0;
    q += c;
  }
  q.append(slashes * 2, '\\');
  return q + "\"";
}

std::string selfPath() {
  char buf[MAX_PATH];
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return buf;
}

// Runs this binary with ARGS (quoted here) and returns its exit code.
DWORD runChild(const std::vector<std::string>& args) {
  std::string line = quoteArgument(selfPath());
  for (const std::string& a : args) {
    line += ' ';
    line += quoteArgument(a);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFF;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0xFFFF;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST_F(Win32Facts, ShareModesRefuseWithSharingViolationInOneProcess) {
  const std::string f = path("TABLE.DBF");
  {
    File exclusive(f, kReadWrite, 0);
    ASSERT_TRUE(exclusive.ok());
    File second(f, GENERIC_READ, kShareAll);
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(second.error(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(f.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  }
  {
    File shared(f, kReadWrite, kShareAll);
    File alsoShared(f, kReadWrite, kShareAll);
    EXPECT_TRUE(shared.ok());
    EXPECT_TRUE(alsoShared.ok());
    File exclusive(f, kReadWrite, 0);
    EXPECT_EQ(exclusive.error(), DWORD(ERROR_SHARING_VIOLATION));
  }
  {
    // Readers that let others read only keep a writer out.
    File reader(f, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.ok());
    File otherReader(f, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_TRUE(otherReader.ok());
    File writer(f, kReadWrite, kShareAll);
    EXPECT_EQ(writer.error(), DWORD(ERROR_SHARING_VIOLATION));
  }
}

TEST_F(Win32Facts, ShareModesRefuseWithSharingViolationAcrossProcesses) {
  const std::string f = path("AS.DBF");
  {
    File exclusive(f, kReadWrite, 0);
    ASSERT_TRUE(exclusive.ok());
    EXPECT_EQ(runChild({"--child-open", f}), DWORD(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(runChild({"--child-open", f}), 0u);
}

// The lock schemes' positions: record and file locks of schemes 1, 4 (its file
// lock ends exactly at 4 GiB) and 5 (based at 2^63 - 2^32 + 1).
struct LockCase {
  const char* name;
  uint64_t offset;
  uint64_t length;
};
const LockCase kLocks[] = {
    {"scheme 1 record 7", 1000000007ull, 1},
    {"scheme 1 file", 1000000001ull, 1000000000ull},
    {"scheme 4 record 3", 4000000003ull, 1},
    {"scheme 4 file", 4000000001ull, 294967295ull},
    {"beyond 4 GiB", 0x100000005ull, 1},
    {"scheme 5 header", 0x7FFFFFFF00000001ull, 1},
    {"scheme 5 record 9", 0x7FFFFFFF0000000Aull, 1},
    {"scheme 5 file", 0x7FFFFFFF00000002ull, 2147483646ull},
};

TEST_F(Win32Facts, ByteRangeLocksConflictBetweenHandlesAtEverySchemePosition) {
  const std::string f = path("DOW.DBF");
  File a(f, kReadWrite, kShareAll);
  File b(f, kReadWrite, kShareAll);
  ASSERT_TRUE(a.ok() && b.ok());
  for (const LockCase& c : kLocks) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(a.lock(c.offset, c.length), 0u);
    EXPECT_EQ(b.lock(c.offset, c.length), DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(b.lock(c.offset + c.length - 1, 1), DWORD(ERROR_LOCK_VIOLATION)) << "last byte";
    EXPECT_EQ(b.lock(c.offset + c.length, 1), 0u) << "the byte after the range is free";
    EXPECT_EQ(b.unlock(c.offset + c.length, 1), 0u);
    EXPECT_EQ(a.unlock(c.offset, c.length), 0u);
    EXPECT_EQ(b.lock(c.offset, c.length), 0u) << "free after unlock";
    EXPECT_EQ(b.unlock(c.offset, c.length), 0u);
  }
  // Unlocking what is not held fails rather than succeeding quietly; Windows
  // says ERROR_NOT_LOCKED, Wine ERROR_LOCK_VIOLATION, so only failure counts.
  EXPECT_NE(a.unlock(kLocks[0].offset, 1), 0u);
}

TEST_F(Win32Facts, SharedLocksCoexistAndKeepExclusiveOnesOut) {
  const std::string f = path("MAPKOD.NTX");
  File a(f, kReadWrite, kShareAll);
  File b(f, kReadWrite, kShareAll);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.lock(1000000000ull, 1, false), 0u);
  EXPECT_EQ(b.lock(1000000000ull, 1, false), 0u);
  EXPECT_EQ(b.lock(1000000000ull, 1, true), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(a.unlock(1000000000ull, 1), 0u);
  EXPECT_EQ(b.unlock(1000000000ull, 1), 0u);
}

TEST_F(Win32Facts, ByteRangeLocksConflictAcrossProcesses) {
  const std::string f = path("DOW.DBF");
  File a(f, kReadWrite, kShareAll);
  ASSERT_TRUE(a.ok());
  for (const LockCase& c : kLocks) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(a.lock(c.offset, c.length), 0u);
    EXPECT_EQ(runChild({"--child-lock", f, std::to_string(c.offset), std::to_string(c.length)}),
              DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(a.unlock(c.offset, c.length), 0u);
  }
  // A lock dies with the handle's process.
  EXPECT_EQ(runChild({"--child-lock", f, "1000000007", "1"}), 0u);
  EXPECT_EQ(a.lock(1000000007ull, 1), 0u);
}

TEST_F(Win32Facts, PositionsBeyondFourGibibytes) {
  const std::string f = path("BIG.DBF");
  File a(f, kReadWrite, 0);
  ASSERT_TRUE(a.ok());
  LARGE_INTEGER at;
  at.QuadPart = 0x140000000ll;  // 5 GiB
  LARGE_INTEGER now{};
  ASSERT_TRUE(SetFilePointerEx(a.handle(), at, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, at.QuadPart);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(a.handle(), "x", 1, &written, nullptr));
  EXPECT_TRUE(FlushFileBuffers(a.handle()));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(a.handle(), &size));
  EXPECT_EQ(size.QuadPart, at.QuadPart + 1);
  // Truncation back to nothing, as the table engine's zap does.
  at.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(a.handle(), at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(a.handle()));
  ASSERT_TRUE(GetFileSizeEx(a.handle(), &size));
  EXPECT_EQ(size.QuadPart, 0);
}

TEST_F(Win32Facts, QuotedCommandLineReachesTheChildAsTheSameArguments) {
  const std::string out = path("args.txt");
  const std::vector<std::string> args = {"-to",       "kto@firma.pl",    "two words", "",
                                         "say \"hi\"", "C:\\dir with space\\", "a\\\\b",   "\\\"",
                                         "tab\there", "-subject"};
  std::vector<std::string> call = {"--child-args", out};
  call.insert(call.end(), args.begin(), args.end());
  ASSERT_EQ(runChild(call), 0u);

  File in(out, GENERIC_READ, kShareAll, OPEN_EXISTING);
  ASSERT_TRUE(in.ok());
  char buf[4096];
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(in.handle(), buf, sizeof buf, &n, nullptr));
  // The child writes each argument it got, from the C runtime's argv and from
  // CommandLineToArgvW, each ended by a zero byte.
  std::vector<std::string> got;
  std::string cur;
  for (DWORD i = 0; i < n; ++i) {
    if (buf[i] == '\0') {
      got.push_back(cur);
      cur.clear();
    } else {
      cur += buf[i];
    }
  }
  std::vector<std::string> expected = args;
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(got, expected);
}

int childOpen(const char* file) {
  File f(file, kReadWrite, kShareAll);
  return int(f.ok() ? 0 : f.error());
}

int childLock(const char* file, const char* offset, const char* length) {
  File f(file, kReadWrite, kShareAll);
  if (!f.ok()) return int(f.error());
  return int(f.lock(std::strtoull(offset, nullptr, 10), std::strtoull(length, nullptr, 10)));
}

int childArgs(int argc, char** argv) {
  std::string bytes;
  for (int i = 3; i < argc; ++i) bytes += std::string(argv[i]) + '\0';
  int wargc = 0;
  LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  for (int i = 3; i < wargc; ++i) {
    char narrow[1024];
    const int len = WideCharToMultiByte(CP_ACP, 0, wargv[i], -1, narrow, sizeof narrow, nullptr, nullptr);
    bytes += std::string(narrow, size_t(len > 0 ? len - 1 : 0)) + '\0';
  }
  LocalFree(wargv);
  File out(argv[2], GENERIC_WRITE, kShareAll, CREATE_ALWAYS);
  DWORD n = 0;
  return out.ok() && WriteFile(out.handle(), bytes.data(), DWORD(bytes.size()), &n, nullptr) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child-open" && argc == 3) return childOpen(argv[2]);
  if (mode == "--child-lock" && argc == 5) return childLock(argv[2], argv[3], argv[4]);
  if (mode == "--child-args" && argc >= 3) return childArgs(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
