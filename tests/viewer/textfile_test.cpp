// Line reading forwards and backwards over report files, including the files
// the system itself never writes: overlong lines, no final CR LF, CR LF pairs
// that fall across the 712-byte blocks.
#include "viewer/textfile.h"

#include <gtest/gtest.h>

#include <random>

#include "core/files.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  int openFile(const std::string& bytes) {
    dir.write("t.txt", bytes);
    int h = rt.files.open("t.txt", FO_READ).handle;
    EXPECT_GE(h, 0);
    return h;
  }
  // Reads every line the way the copy routines do: until the read position
  // reaches the size. The guard turns a stall into a failure, not a hang.
  std::vector<std::string> readAll(int h) {
    std::vector<std::string> lines;
    const int64_t size = rt.files.size(h).bytes;
    int guard = 0;
    while (rt.files.seek(h, 0, FS_RELATIVE) < size && ++guard < 100000)
      lines.push_back(FREADLINE(rt, h));
    EXPECT_LT(guard, 100000) << "line reading stalled";
    return lines;
  }

  TempDir dir;
  Runtime rt;
};

TEST_F(TextFileTest, ReadsLinesUpToEachCrLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"Header\r\nline 1\r\n\r\n\x0c\r\n", {"Header", "line 1", "", "\x0c"}},
      // A lone CR or LF is an ordinary byte of its line.
      {"a\rb\nc\r\nd\r\r\n", {"a\rb\nc", "d\r"}},
      // The last line without its CR LF is still a line, not lost.
      {"one\r\ntwo", {"one", "two"}},
      {"\r\nlast", {"", "last"}},
      {"x", {"x"}},
  };
  for (const auto& c : cases) {
    int h = openFile(c.bytes);
    EXPECT_EQ(readAll(h), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(FREADLINE(rt, h), "") << "at the end of the file";
    rt.files.close(h);
  }
}

TEST_F(TextFileTest, LinesOfMaximumLengthAndBeyondEnd) {
  const std::string l710(710, 'a'), l711(711, 'b'), l1000(1000, 'c');
  int h = openFile(l710 + "\r\n" + l711 + "\r\n" + l1000 + "\r\nend\r\n" + std::string(2000, 'z'));
  std::vector<std::string> lines = readAll(h);
  // 710 bytes and CR LF fill the buffer exactly. A 711-byte line's CR is the
  // buffer's last byte: the piece stops ahead of it and the CR LF that
  // follows gives an empty line. Longer lines come in 712-byte pieces; the
  // trailing stretch without CR LF ends at the end of the file.
  std::vector<std::string> want = {l710, l711, "", std::string(712, 'c'), std::string(288, 'c'), "end",
                                   std::string(712, 'z'), std::string(712, 'z'),
                                   std::string(576, 'z')};
  EXPECT_EQ(lines, want);
  rt.files.close(h);
}

// The count-th line start strictly before `from` (0 when there are fewer),
// computed the plain way over the whole file.
int64_t naiveRewind(const std::string& s, int count, int64_t from) {
  std::vector<int64_t> starts{0};
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '\r' && s[i + 1] == '\n') starts.push_back(int64_t(i) + 2);
  int seen = 0;
  for (auto it = starts.rbegin(); it != starts.rend(); ++it)
    if (*it < from && ++seen == count) return *it;
  return 0;
}

TEST_F(TextFileTest, RewindMatchesThePlainDefinitionOnIrregularFiles) {
  // Line lengths around the block size put CR LF pairs on every side of the
  // 712-byte block edges, and stretches with no CR LF at all.
  std::mt19937 gen(12345);
  const int lengths[] = {0, 1, 2, 709, 710, 711, 712, 713, 1424, 1425, 3000};
  std::string s;
  while (s.size() < 40000) {
    int len = lengths[gen() % std::size(lengths)];
    if (gen() % 3 == 0) len = int(gen() % 100);
    s += std::string(size_t(len), char('a' + gen() % 26));
    s += "\r\n";
  }
  s += "tail without crlf";
  int h = openFile(s);
  std::vector<int64_t> froms{0, 1, 2, 3, int64_t(s.size()), int64_t(s.size()) - 1};
  for (int i = 0; i < 300; ++i) froms.push_back(int64_t(gen() % (s.size() + 1)));
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '\r' && s[i + 1] == '\n' && gen() % 4 == 0) froms.push_back(int64_t(i) + 2);
  for (int64_t from : froms) {
    for (int count : {1, 2, 24, 1000}) {
      int64_t want = naiveRewind(s, count, from);
      ASSERT_EQ(REWIND(rt, h, count, from), want) << "from " << from << " count " << count;
      ASSERT_EQ(rt.files.seek(h, 0, FS_RELATIVE), want) << "read position left at the result";
    }
  }
  rt.files.close(h);
}

TEST_F(TextFileTest, RewindOverABlockWithoutCrLfReachesTheLineStart) {
  // The look-back from "next" finds no CR LF in the first blocks it reads;
  // it must go on reading further back, not stand still.
  const std::string longLine(5000, 'x');
  const std::string s = "first\r\n" + longLine + "\r\nnext\r\n";
  int h = openFile(s);
  const int64_t next = int64_t(7 + longLine.size() + 2);
  EXPECT_EQ(REWIND(rt, h, 1, next), 7);
  EXPECT_EQ(REWIND(rt, h, 2, next), 0);
  EXPECT_EQ(REWIND(rt, h, 1, int64_t(s.size())), next);
  rt.files.close(h);
}

}  // namespace
