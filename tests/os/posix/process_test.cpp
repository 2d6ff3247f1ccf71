// Starting a child program: arguments arrive one by one exactly as given,
// nothing runs through a shell, the output is discarded and the exit code
// comes back; a program that cannot start is a failure code, not a crash.
#include "runtime/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/runtime.h"
#include "tests/support/testing.h"

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  TempDir dir;
  Runtime rt;
};

void writeScript(TempDir& dir, const std::string& name, const std::string& body, mode_t mode = 0755) {
  dir.write(name, "#!/bin/sh\n" + body);
  ASSERT_EQ(::chmod((dir.path() + "/" + name).c_str(), mode), 0);
}

TEST_F(ProcessTest, ArgumentsArriveWholeOutputIsDiscardedExitCodeComesBack) {
  writeScript(dir, "prog",
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> args.txt; done\n"
              "l0=$(readlink /proc/$$/fd/0); l1=$(readlink /proc/$$/fd/1); l2=$(readlink /proc/$$/fd/2)\n"
              "printf '%s\\n' \"$l0\" \"$l1\" \"$l2\" > fds.txt\n"
              "echo printed; echo complained >&2\n"
              "exit 3\n");
  const std::vector<std::string> args = {"a@b.pl; touch pwned", "two words", "$HOME", "`id`", "'\"", "", "*"};
  EXPECT_EQ(runProgram(rt, "prog", args), 3);
  EXPECT_EQ(dir.read("args.txt"),
            "[a@b.pl; touch pwned]\n[two words]\n[$HOME]\n[`id`]\n['\"]\n[]\n[*]\n");
  EXPECT_FALSE(dir.exists("pwned"));
  EXPECT_EQ(dir.read("fds.txt"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(ProcessTest, ProgramThatCannotRunAnswersTheFailureCode) {
  writeScript(dir, "plain", "touch ran\n", 0644);
  dir.write("garbage", std::string("\x7f" "ELF not really", 15));
  ASSERT_EQ(::chmod((dir.path() + "/garbage").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"not executable", "plain"},
      {"missing", "nothing_here"},
      // A bare name is the file in the current directory, never one found
      // along PATH.
      {"name of a system program", "sh"},
      {"not a program", "garbage"},
      {"empty name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(runProgram(rt, c.path, {"x"}), kProgramNotStarted);
  }
  EXPECT_FALSE(dir.exists("ran"));
}

TEST_F(ProcessTest, SignalEndingTheProgramIsReported) {
  writeScript(dir, "killed", "kill -TERM $$\n");
  EXPECT_EQ(runProgram(rt, "killed", {}), 128 + 15);
}

}  // namespace
