// The computer's name on POSIX: the environment variable COMPUTERNAME when it
// is set and not empty, else the host name.
#include <gtest/gtest.h>
#include <unistd.h>

#include "os/environment.h"
#include "tests/support/scoped_env.h"

namespace {

TEST(ComputerNameTest, EnvironmentFirstThenHostName) {
  {
    ScopedComputerName set("KASA2");
    EXPECT_EQ(os::computerName(), "KASA2");
  }
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  {
    ScopedComputerName unset(nullptr);
    EXPECT_EQ(os::computerName(), host);
  }
  {
    ScopedComputerName empty("");
    EXPECT_EQ(os::computerName(), host);
  }
}

}  // namespace
