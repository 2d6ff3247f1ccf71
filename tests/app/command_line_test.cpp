// The program's arguments, on Linux and under Wine: every spelling of the
// help gives the usage text, the others are refused naming the argument.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Answer {
  std::optional<int> code;
  std::string out, err;
};

std::string contents(std::FILE* f) {
  std::string text;
  // Writing left the position at the end, and C requires repositioning before a stream just
  // written is read.
  std::rewind(f);
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  // Closing also deletes the temporary file, so a stream can be collected only once.
  std::fclose(f);
  return text;
}

Answer answer(std::vector<const char*> args) {
  // Stands in the place of argv[0], so an empty list still gives an argument count of 1.
  args.insert(args.begin(), "mapkod");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_TRUE(out && err);
  if (!out || !err) return {};
  Answer a;
  a.code = answerArguments(int(args.size()), args.data(), out, err);
  a.out = contents(out);
  a.err = contents(err);
  return a;
}

TEST(CommandLine, EverySpellingOfTheHelpGivesTheUsage) {
  const Answer help = answer({"--help"});
  // Fatal on failure, because help.out is the reference for the spellings below.
  ASSERT_EQ(help.code, kExitOk);
  EXPECT_EQ(help.out.rfind("Uzycie: mapkod [-h | --help | /? | /h | /help | --version]\n", 0), 0u) << help.out;
  for (const char* arg : {"-h", "/?", "/h", "/H", "/help", "/HELP", "/Help"}) {
    const Answer a = answer({arg});
    EXPECT_EQ(a.code, kExitOk) << arg;
    EXPECT_EQ(a.out, help.out) << arg;
    EXPECT_EQ(a.err, "") << arg;
  }
}

TEST(CommandLine, OtherArgumentsAreRefusedByName) {
  // The whole argument must match, so "/hh" and "/he" fail, and only the slash forms ignore case:
  // "/H" is help but "-H" is refused.
  for (const char* arg : {"/hh", "/he", "-help", "-H", "help", "/", "/-h"}) {
    const Answer a = answer({arg});
    EXPECT_EQ(a.code, kExitFailed) << arg;
    EXPECT_EQ(a.out, "") << arg;
    EXPECT_EQ(a.err, std::string("mapkod: nieznany argument \"") + arg + "\"; opis: mapkod --help\n") << arg;
  }
  EXPECT_EQ(answer({}).code, std::nullopt);  // no arguments: the job runs
}

}  // namespace
