// A table that another process holds open: the open is refused with the
// sharing violation, quietly under the standard error report. The other
// process is a child holding a flock, as another program would.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/standard_errors.h"
#include "tests/storage/storage_testing.h"

namespace {

class HeldTableTest : public StorageTest {
 protected:
  // NAME C(10), five records "R1".."R5".
  void fiveRecords() {
    create("t", {fld("NAME", 'C', 10)});
    fill("t", {{"R1"}, {"R2"}, {"R3"}, {"R4"}, {"R5"}});
  }
};

// Another process holds the file open exclusively for as long as the pipe
// stays open.
class Holder {
 public:
  explicit Holder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(release_[1]);  // so the parent's close is the end of the pipe
      int fd = ::open(path.c_str(), O_RDWR);
      char c = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(release_[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    char c = 0;
    held_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~Holder() {
    close(release_[1]);
    close(release_[0]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(HeldTableTest, FileHeldByAnotherProcessReportsSharingViolation) {
  fiveRecords();
  Holder h(dir.path() + "/t.dbf");
  ASSERT_TRUE(h.held());
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "t"));
  ASSERT_EQ(errs.reports.size(), 1u);
  const ErrorReport& r = errs.reports[0];
  EXPECT_EQ(r.subsystem, "DBFNTX");
  EXPECT_EQ(r.gencode, 21);
  EXPECT_EQ(r.subcode, 1001);
  EXPECT_EQ(r.oscode, 32);
  EXPECT_EQ(r.filename, "t.dbf");
  EXPECT_TRUE(r.canRetry && r.canDefault);
  EXPECT_TRUE(NETERR(rt));
  EXPECT_FALSE(USED(rt));
}

TEST_F(HeldTableTest, FileHeldByAnotherProcessFailsQuietlyUnderTheStandardErrorReport) {
  fiveRecords();
  rt.errorHandler = std::make_unique<StandardErrorHandler>(rt);
  Holder h(dir.path() + "/t.dbf");
  ASSERT_TRUE(h.held());
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "t"));
  EXPECT_TRUE(NETERR(rt));
  EXPECT_FALSE(USED(rt));
  // Nothing was drawn: the screen is still blank.
  EXPECT_EQ(rt.screen.rowText(12).find("Error"), std::string::npos);
}

}  // namespace
