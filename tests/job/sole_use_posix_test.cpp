// Sole use keeps out programs that take no flock: a second process holding
// DOW.DBF open, with a record lock at a lock scheme's position or with no
// lock at all, makes the job pass DOW.DBF over the way it passes over a table
// another program holds (one "Workarea not in use" alert), and DOW.DBF keeps
// every byte.
#include "job/mapkod_main.h"
#include "job_fixture.h"
#include "tests/support/file_holder_posix.h"
#include "tools/sample_data.h"

namespace {

class SoleUseTest : public JobTest {
 protected:
  SoleUseTest() {
    SET(rt, SET_FILECASE, "MIXED");
    SET(rt, SET_DIRCASE, "MIXED");
    registerJob(rt);
  }
};

struct HoldCase {
  const char* label;
  long long lockAt;  // -1: open without any lock
};

class SoleUseHeld : public SoleUseTest, public ::testing::WithParamInterface<HoldCase> {};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.label; }

TEST_P(SoleUseHeld, DowHeldWithoutFlockIsPassedOverAndKeepsItsBytes) {
  ASSERT_TRUE(writeSmallSample(rt, "."));
  const std::string dow = dir.read("DOW.DBF"), as = dir.read("AS.DBF");
  FileHolder other(dir.path() + "/DOW.DBF", GetParam().lockAt);
  ASSERT_TRUE(other.holding());
  EXPECT_EQ(runMain({27, 't'}), 0);
  std::vector<std::string> alerts;
  for (const auto& r : errors->reports) {
    if (isQuietReport(r)) {
      EXPECT_EQ(r.oscode, os::OS_SHARING_VIOLATION);
      EXPECT_EQ(r.filename, "dow.dbf");
    } else {
      alerts.push_back(r.text());
    }
  }
  EXPECT_EQ(alerts, (std::vector<std::string>{"Error DBCMD/2001  Workarea not in use: DBGOTOP"}));
  EXPECT_EQ(dir.read("DOW.DBF"), dow);
  EXPECT_NE(dir.read("AS.DBF"), as) << "AS.DBF is still renumbered";
}

INSTANTIATE_TEST_SUITE_P(Holders, SoleUseHeld,
                         ::testing::Values(HoldCase{"record 5 locked, lock scheme 1", 1000000005},
                                           HoldCase{"record 3 locked, lock scheme 4", 4000000003},
                                           HoldCase{"header locked, lock scheme 5", 0x7FFFFFFF00000001ll},
                                           HoldCase{"open without a lock", -1}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(SoleUseTest, AHolderThatLetGoLeavesTheTableToTheJob) {
  ASSERT_TRUE(writeSmallSample(rt, "."));
  const std::string dow = dir.read("DOW.DBF");
  { FileHolder other(dir.path() + "/DOW.DBF", 1000000005); }
  EXPECT_EQ(runMain({27, 't'}), 0);
  EXPECT_TRUE(errors->reports.empty());
  EXPECT_NE(dir.read("DOW.DBF"), dow);
}

}  // namespace
