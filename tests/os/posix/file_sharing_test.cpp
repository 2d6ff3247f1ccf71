// The file service on POSIX between two processes: an exclusive open is a
// sharing violation for another program, for opening, deleting and creating
// alike, and the refused create leaves the file as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.h"
#include "os/file_system.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

TEST(Files, ExclusiveOpenIsASharingViolationForAnotherProcess) {
  TempDir dir;
  dir.write("as.dbf", "data");
  Runtime rt;
  int h = rt.files.open("as.dbf", FO_READWRITE | FO_EXCLUSIVE).handle;
  ASSERT_GE(h, 0);
  pid_t pid = fork();
  if (pid == 0) {
    Runtime other;
    bool refused = other.files.open("as.dbf", FO_READ | FO_SHARED).code == os::OS_SHARING_VIOLATION;
    bool eraseRefused = other.files.erase("as.dbf").code() == os::OS_SHARING_VIOLATION;
    bool createRefused = other.files.create("as.dbf").code == os::OS_SHARING_VIOLATION;
    _exit(refused && eraseRefused && createRefused ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.read("as.dbf"), "data");  // the refused create did not empty it
  rt.files.close(h);
  EXPECT_TRUE(rt.files.erase("as.dbf"));
}

// POSIX has no lock that lets readers in and keeps writers out, so DenyWrite
// is Exclusive there: any second open is refused, a plain reader's too, and
// DenyWrite is refused while another open shares the file.
TEST(FileSystem, DenyWriteIsExclusiveOnPosix) {
  TempDir dir;
  dir.write("t.dbf", "data");
  os::FileSystem& fs = os::defaultFileSystem();
  struct Open {
    os::Access access;
    os::Share share;
  };
  struct Case {
    const char* label;
    Open first, second;
  } const cases[] = {
      {"a shared reader after deny-write", {os::Access::Read, os::Share::DenyWrite}, {os::Access::Read, os::Share::Shared}},
      {"deny-write after deny-write", {os::Access::Read, os::Share::DenyWrite}, {os::Access::Read, os::Share::DenyWrite}},
      {"deny-write after a shared writer", {os::Access::ReadWrite, os::Share::Shared}, {os::Access::Read, os::Share::DenyWrite}},
      {"sole use after deny-write", {os::Access::Read, os::Share::DenyWrite}, {os::Access::Read, os::Share::Exclusive}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<os::File> first, second;
    ASSERT_EQ(fs.open("t.dbf", c.first.access, c.first.share, first), os::OS_OK) << c.label;
    EXPECT_EQ(fs.open("t.dbf", c.second.access, c.second.share, second), os::OS_SHARING_VIOLATION) << c.label;
  }
  // And for another program: a shared reader is refused there too.
  std::unique_ptr<os::File> held;
  ASSERT_EQ(fs.open("t.dbf", os::Access::Read, os::Share::DenyWrite, held), os::OS_OK);
  pid_t pid = fork();
  if (pid == 0) {
    std::unique_ptr<os::File> f;
    _exit(os::defaultFileSystem().open("t.dbf", os::Access::Read, os::Share::Shared, f) == os::OS_SHARING_VIOLATION ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process read beside deny-write";
}
