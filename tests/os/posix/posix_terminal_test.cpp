// The real backend on a pseudo-terminal: modes set and given back, keys
// decoded with the Esc pause, the break key and Alt+C, a small terminal
// refused, and output that carries the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/console.h"
#include "os/posix/posix_terminal.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

namespace {

struct Pty {
  int master = -1, slave = -1;
  Pty(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void type(std::string_view s) const { ASSERT_EQ(write(master, s.data(), s.size()), ssize_t(s.size())); }
  // Waits until the program's side holds `n` typed bytes not yet read: the
  // kernel passes them on from the master side in its own time.
  bool typedArrived(int n) const {
    return waitUntil(std::chrono::seconds(10), [&] {
      int queued = 0;
      return ioctl(slave, FIONREAD, &queued) == 0 && queued >= n;
    });
  }
  // Everything the program has written so far.
  std::string output() const {
    std::string all;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      all.append(buf, size_t(n));
    }
    return all;
  }
};

TEST(PosixTerminal, RefusesASmallTerminalWithoutTouchingIt) {
  Pty pty(20, 70);
  MAPKOD_NEED(pty.master >= 0, "a pseudo-terminal (openpty)");
  termios before{};
  tcgetattr(pty.slave, &before);
  std::string why;
  EXPECT_EQ(os::openPosixTerminal(pty.slave, pty.slave, why), nullptr);
  EXPECT_NE(why.find("at least 80 columns by 25 rows"), std::string::npos) << why;
  EXPECT_NE(why.find("70 columns by 20 rows"), std::string::npos) << why;
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);

  int devnull = open("/dev/null", O_RDWR);
  EXPECT_EQ(os::openPosixTerminal(devnull, devnull, why), nullptr);
  EXPECT_NE(why.find("needs a terminal"), std::string::npos);
  close(devnull);
}

TEST(PosixTerminal, RawModeWithSignalsAndEverythingGivenBack) {
  Pty pty(25, 80);
  MAPKOD_NEED(pty.master >= 0, "a pseudo-terminal (openpty)");
  termios before{};
  tcgetattr(pty.slave, &before);
  {
    std::string why;
    auto term = os::openPosixTerminal(pty.slave, pty.slave, why);
    ASSERT_NE(term, nullptr) << why;
    EXPECT_EQ(term->rows(), 25);
    EXPECT_EQ(term->cols(), 80);
    termios raw{};
    tcgetattr(pty.slave, &raw);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl+C stays the break key
  }
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_NE(pty.output().find("\x1b[?25h"), std::string::npos);  // cursor shown again
}

TEST(PosixTerminal, KeysBreakAndAltC) {
  Pty pty(25, 80);
  MAPKOD_NEED(pty.master >= 0, "a pseudo-terminal (openpty)");
  std::string why;
  auto owned = os::openPosixTerminal(pty.slave, pty.slave, why);
  ASSERT_NE(owned, nullptr) << why;
  os::Terminal& term = *owned;

  pty.type("\x1b[6;5~x\x1b[15;3~");
  EXPECT_EQ(term.readKey(1000), 30);
  EXPECT_EQ(term.readKey(1000), 'x');
  EXPECT_EQ(term.readKey(1000), -34);
  EXPECT_EQ(term.readKey(0), 0);

  // A lone Esc is the Esc key once the short pause has passed.
  pty.type("\x1b");
  int64_t t0 = term.nowMs();
  EXPECT_EQ(term.readKey(-1), 27);
  EXPECT_GE(term.nowMs() - t0, 20);

  // Alt+C is found among other keys, which stay.
  pty.type("a\x1b" "cb");
  ASSERT_TRUE(pty.typedArrived(4));
  EXPECT_TRUE(term.takeBreak(true));
  EXPECT_EQ(term.readKey(1000), 'a');
  EXPECT_EQ(term.readKey(1000), 'b');

  // The break key wakes a wait without limit.
  raise(SIGINT);
  EXPECT_EQ(term.readKey(-1), 0);
  EXPECT_TRUE(term.takeBreak(false));
  EXPECT_FALSE(term.takeBreak(false));
  EXPECT_FALSE(term.ending());
}

TEST(PosixTerminal, ScreenReachesTheTerminalBatched) {
  Pty pty(25, 80);
  MAPKOD_NEED(pty.master >= 0, "a pseudo-terminal (openpty)");
  std::string why;
  auto owned = os::openPosixTerminal(pty.slave, pty.slave, why);
  ASSERT_NE(owned, nullptr) << why;
  Runtime rt(std::move(owned));
  SAY(rt, 3, 5, "\xC9\xCD\xBB \x9D\xA5\xBE", "W+/R");
  rt.screen.sync();
  std::string out = pty.output();
  EXPECT_NE(out.find("\x1b[4;6H"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;97;41m╔═╗ Łąż"), std::string::npos);
  // Many lines in a row: sent in batches, and the last state at the end.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000; ++i) rt.out.qout(rt, {Value("row " + std::to_string(i))});
  // Only changed cells are sent, and a frame that follows the one before by
  // a single line (a loaded machine) changes one digit per row; so the last
  // line shares no cell with any "row N" line and must arrive whole.
  rt.out.qout(rt, {Value("END-OF-ROWS")});
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  rt.terminal().restore();
  out = pty.output();
  // The end state: the last line, and the cursor behind it.
  EXPECT_NE(out.rfind("END-OF-ROWS"), std::string::npos);
  EXPECT_NE(out.rfind("\x1b[25;12H"), std::string::npos);
  // At most one frame (each begins by hiding the cursor) per batch interval,
  // which is a few tens of milliseconds: however slow the machine, not one
  // frame per line. 20 ms is below the interval, to leave room.
  size_t frames = 0;
  for (size_t at = out.find("\x1b[?25l"); at != std::string::npos; at = out.find("\x1b[?25l", at + 1)) ++frames;
  EXPECT_GE(frames, 1u);
  EXPECT_LE(frames, size_t(took.count() / 20 + 2)) << "in " << took.count() << " ms";
}

// The real backend on the pseudo-terminal's slave side.
std::unique_ptr<os::Terminal> terminalOn(const Pty& pty) {
  std::string why;
  auto term = os::openPosixTerminal(pty.slave, pty.slave, why);
  EXPECT_NE(term, nullptr) << why;
  return term;
}

// A resize or a continue after a stop means the terminal may have lost what
// it showed: the next wait for a key draws the whole screen, though nothing
// in the image changed.
TEST(PosixTerminal, ResizeAndContinueDrawEverythingAgainAtTheNextWait) {
  Pty pty(25, 80);
  MAPKOD_NEED(pty.master >= 0, "a pseudo-terminal (openpty)");
  auto owned = terminalOn(pty);
  ASSERT_NE(owned, nullptr);
  Runtime rt(std::move(owned));
  SAY(rt, 2, 0, "WIDOK_RAPORTU");
  EXPECT_EQ(rt.terminal().readKey(10), 0);
  std::string first = pty.output();
  ASSERT_NE(first.find("WIDOK_RAPORTU"), std::string::npos) << testing::PrintToString(first);
  EXPECT_EQ(rt.terminal().readKey(10), 0);
  EXPECT_EQ(pty.output().find("WIDOK"), std::string::npos) << "nothing changed, nothing drawn";

  for (int sig : {SIGWINCH, SIGCONT}) {
    raise(sig);
    EXPECT_EQ(rt.terminal().readKey(10), 0);
    std::string out = pty.output();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << sig;
    EXPECT_NE(out.find("WIDOK_RAPORTU"), std::string::npos) << sig;
  }

  // Asked for by the program itself, the same.
  rt.terminal().invalidate();
  EXPECT_EQ(rt.terminal().readKey(10), 0);
  EXPECT_NE(pty.output().find("WIDOK_RAPORTU"), std::string::npos);
}

// At the end the cursor goes to the start of the row below what is shown;
// below a full last row the terminal scrolls one row. What is shown stays.
TEST(PosixTerminal, RestoreLeavesTheCursorOnAFreshLine) {
  struct Case {
    int lastRow;              // the lowest row written, -1 for none
    const char* cursorMove;   // what restore() ends with
  } cases[] = {
      {-1, "\x1b[1;1H"},
      {2, "\x1b[4;1H"},
      {23, "\x1b[25;1H"},
      {24, "\x1b[25;1H\r\n"},
  };
  for (const Case& c : cases) {
    Pty pty(25, 80);
    MAPKOD_NEED(pty.master >= 0, "a pseudo-terminal (openpty)");
    auto owned = terminalOn(pty);
    ASSERT_NE(owned, nullptr);
    Runtime rt(std::move(owned));
    if (c.lastRow >= 0) SAY(rt, c.lastRow, 79, "x");
    SETPOS(rt, 0, 5);  // wherever the program left its cursor
    rt.screen.sync();
    pty.output();
    rt.terminal().restore();
    std::string out = pty.output();
    EXPECT_TRUE(out.ends_with(c.cursorMove)) << c.lastRow << ": " << testing::PrintToString(out);
    EXPECT_EQ(out.find('x'), std::string::npos) << "nothing drawn anew";
  }
}

}  // namespace
