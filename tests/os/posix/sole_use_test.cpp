// Sole use where no write lease can be had (a network file system, a file of
// another user): another process's plain open, without flock or any lock,
// must still refuse it. The lease probe is replaced by one that answers
// "unavailable", as such a file system would; the /proc scan is then all
// that can see the open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "os/posix/sole_use.h"
#include "tests/support/file_holder_posix.h"
#include "tests/support/testing.h"

namespace {

os::posix::Lease noLease(int) { return os::posix::Lease::Unavailable; }

class Fd {
 public:
  explicit Fd(const char* path, int flags = O_RDONLY) : fd_(::open(path, flags | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

TEST(SoleUse, TheProcScanSeesAnotherProcessesOpenAndNotOurOwn) {
  TempDir dir;
  dir.write("t.dbf", "data");
  dir.write("u.dbf", "data");
  Fd mine("t.dbf"), again("t.dbf", O_RDWR), other("u.dbf");
  ASSERT_GE(mine.get(), 0);
  ASSERT_GE(again.get(), 0);
  ASSERT_GE(other.get(), 0);
  EXPECT_FALSE(os::posix::openInAnotherProcess(mine.get())) << "this process's own descriptors count for nothing";
  FileHolder holder(dir.path() + "/t.dbf");
  ASSERT_TRUE(holder.holding());
  EXPECT_TRUE(os::posix::openInAnotherProcess(mine.get()));
  EXPECT_FALSE(os::posix::openInAnotherProcess(other.get())) << "another file of the directory";
  holder.release();
  EXPECT_FALSE(os::posix::openInAnotherProcess(mine.get())) << "the holder has gone";
}

TEST(SoleUse, WithoutLeasesAPlainOpenElsewhereIsASharingViolation) {
  TempDir dir;
  dir.write("dow.dbf", "data");
  auto fs = os::posix::fileSystemWithLeaseProbe(noLease);
  std::unique_ptr<os::File> f;
  FileHolder holder(dir.path() + "/dow.dbf");
  ASSERT_TRUE(holder.holding());
  for (os::Share share : {os::Share::Exclusive, os::Share::DenyWrite})
    EXPECT_EQ(fs->open("dow.dbf", os::Access::ReadWrite, share, f), os::OS_SHARING_VIOLATION) << int(share);
  EXPECT_EQ(fs->create("dow.dbf", os::Share::Exclusive, f), os::OS_SHARING_VIOLATION);
  EXPECT_EQ(dir.read("dow.dbf"), "data") << "the refused create emptied it";
  // Sharing is no sole use: it goes beside the holder.
  EXPECT_EQ(fs->open("dow.dbf", os::Access::ReadWrite, os::Share::Shared, f), os::OS_OK);
  f.reset();
  holder.release();
  EXPECT_EQ(fs->open("dow.dbf", os::Access::ReadWrite, os::Share::Exclusive, f), os::OS_OK);
}

}  // namespace
