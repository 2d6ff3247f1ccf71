// Deletes and renames refused for a moment: the decision to try again (a
// fake of the one system call) and, under Wine, a file that another open
// holds for a moment and then lets go.
#include "os/win32/held_retry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "os/file_system.h"
#include "tests/support/testing.h"

namespace {

using os::win32::retryWhileHeld;

// One system call's answers, in turn; the last one stays.
struct FakeCall {
  std::vector<DWORD> answers;
  int calls = 0;
  unsigned long operator()() {
    const size_t i = std::min(size_t(calls++), answers.size() - 1);
    return answers[i];
  }
};

struct Tries {
  unsigned long result = 0;
  int calls = 0;
  std::vector<unsigned long> pauses;
};

Tries run(std::vector<DWORD> answers, bool accessDeniedLasts = false) {
  FakeCall call{std::move(answers)};
  Tries r;
  r.result = retryWhileHeld([&] { return call(); }, [&] { return accessDeniedLasts; },
                            [&](unsigned long ms) { r.pauses.push_back(ms); });
  r.calls = call.calls;
  return r;
}

TEST(HeldRetry, AMomentsRefusalIsTriedAgainWithGrowingPauses) {
  for (DWORD refusal : {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION, ERROR_DELETE_PENDING}) {
    SCOPED_TRACE(refusal);
    const Tries r = run({refusal, refusal, refusal, ERROR_SUCCESS});
    EXPECT_EQ(r.result, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(r.calls, 4);
    EXPECT_EQ(r.pauses, (std::vector<unsigned long>{25, 50, 75}));
  }
}

TEST(HeldRetry, AFileHeldForGoodIsRefusedAfterASecondOrTwo) {
  const Tries r = run({ERROR_SHARING_VIOLATION});
  EXPECT_EQ(r.result, DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(r.calls, os::win32::kHeldTries);
  unsigned long total = 0;
  for (unsigned long ms : r.pauses) total += ms;
  EXPECT_GE(total, 1000u);
  EXPECT_LE(total, 2000u);
  // The refusal changes into another failure: that one is answered.
  EXPECT_EQ(run({ERROR_SHARING_VIOLATION, ERROR_FILE_NOT_FOUND}).result, DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(HeldRetry, FailuresThatLastAreAnsweredAtOnce) {
  for (DWORD lasting : {DWORD(ERROR_FILE_NOT_FOUND), DWORD(ERROR_PATH_NOT_FOUND), DWORD(ERROR_INVALID_NAME),
                        DWORD(ERROR_WRITE_PROTECT), DWORD(ERROR_NOT_READY)}) {
    const Tries r = run({lasting, ERROR_SUCCESS});
    EXPECT_EQ(r.result, lasting);
    EXPECT_EQ(r.calls, 1) << lasting;
  }
  // Access denied to a directory or a read-only file does not pass either.
  const Tries r = run({ERROR_ACCESS_DENIED, ERROR_SUCCESS}, true);
  EXPECT_EQ(r.result, DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(r.calls, 1);
  EXPECT_TRUE(r.pauses.empty());
}

// Another open holds the file with share mode 0 for `ms`, then closes it.
class HeldForAMoment {
 public:
  HeldForAMoment(const wchar_t* name, int ms) {
    h_ = CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h_, INVALID_HANDLE_VALUE);
    closer_ = std::thread([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      CloseHandle(h_);
    });
  }
  ~HeldForAMoment() { closer_.join(); }

 private:
  HANDLE h_;
  std::thread closer_;
};

TEST(HeldRetry, ADeleteOrRenameWaitsForAMomentsHolderToLetGo) {
  TempDir dir;
  os::FileSystem& fs = os::defaultFileSystem();
  dir.write("zdublowa.prn", "report");
  {
    HeldForAMoment held(L"zdublowa.prn", 200);
    EXPECT_EQ(fs.remove("zdublowa.prn"), os::OS_OK);
  }
  EXPECT_FALSE(dir.exists("zdublowa.prn"));

  // The INI file's rewrite: the new file renamed over the old one.
  dir.write("racho.ini", "old");
  dir.write("racho.new", "new");
  {
    HeldForAMoment held(L"racho.ini", 200);
    EXPECT_EQ(fs.rename("racho.new", "racho.ini"), os::OS_OK);
  }
  EXPECT_EQ(dir.read("racho.ini"), "new");
}

}  // namespace
