// The file service on POSIX between two processes: an exclusive open is a
// sharing violation for another program, for opening, deleting and creating
// alike, and the refused create leaves the file as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

TEST(Files, ExclusiveOpenIsASharingViolationForAnotherProcess) {
  TempDir dir;
  dir.write("as.dbf", "data");
  Runtime rt;
  int h = rt.files.open("as.dbf", FO_READWRITE | FO_EXCLUSIVE);
  ASSERT_GE(h, 0);
  pid_t pid = fork();
  if (pid == 0) {
    Runtime other;
    int h2 = other.files.open("as.dbf", FO_READ | FO_SHARED);
    bool refused = h2 < 0 && other.files.error() == OS_SHARING_VIOLATION;
    bool eraseRefused = !other.files.erase("as.dbf") && other.files.error() == OS_SHARING_VIOLATION;
    bool createRefused = other.files.create("as.dbf") < 0 && other.files.error() == OS_SHARING_VIOLATION;
    _exit(refused && eraseRefused && createRefused ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.read("as.dbf"), "data");  // the refused create did not empty it
  rt.files.close(h);
  EXPECT_TRUE(rt.files.erase("as.dbf"));
}
