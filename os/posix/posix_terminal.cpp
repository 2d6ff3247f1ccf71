// The real terminal backend.
//
// Signals: the break key (SIGINT) only raises a flag that the runtime polls.
// SIGTERM and SIGHUP do the same, so the program ends through its ordinary way
// out (tables closed); a second one, or a crash signal, puts the terminal
// back at once and lets the default action run. The handlers need the saved
// terminal modes, so these few values live at file scope: there is one
// controlling terminal per process.
#include "os/posix/posix_terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace os {


namespace {

constexpr int kBatchMs = 30;     // longest delay of output during continuous writing
constexpr int kEscPauseMs = 25;  // a lone Esc after this long is the Esc key
constexpr char kResetSeq[] = "\x1b[0m\x1b[?25h";

struct SignalState {
  volatile sig_atomic_t breakKey = 0;
  volatile sig_atomic_t terminate = 0;
  // The terminal may have lost what it showed (resized, or continued after
  // a stop): the next draw is a whole one.
  volatile sig_atomic_t lost = 0;
  int fd = -1;
  bool active = false;
  termios saved{};
  termios raw{};
};
SignalState g_sig;

void restoreModesFromSignal() {
  if (g_sig.fd < 0) return;
  ssize_t r = ::write(g_sig.fd, kResetSeq, sizeof kResetSeq - 1);
  (void)r;
  tcsetattr(g_sig.fd, TCSANOW, &g_sig.saved);
}

void onBreak(int) { g_sig.breakKey = 1; }

void onTerminate(int sig) {
  if (g_sig.terminate) {
    restoreModesFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_sig.terminate = 1;
}

void onCrash(int sig) {
  restoreModesFromSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void onStop(int) {
  int saved = errno;
  restoreModesFromSignal();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  if (g_sig.fd >= 0 && g_sig.active) tcsetattr(g_sig.fd, TCSANOW, &g_sig.raw);
  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
  g_sig.lost = 1;
  errno = saved;
}

void onResize(int) { g_sig.lost = 1; }

void install(int sig, void (*fn)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;  // no SA_RESTART: a waiting read must wake up
  sigaction(sig, &sa, nullptr);
}

void uninstall() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    signal(sig, SIG_DFL);
}

}  // namespace

std::unique_ptr<Terminal> openTerminal(std::string& whyNot) {
  return openPosixTerminal(STDIN_FILENO, STDOUT_FILENO, whyNot);
}

std::unique_ptr<Terminal> openPosixTerminal(int in, int out, std::string& whyNot) {
  if (!isatty(in) || !isatty(out)) {
    whyNot = "mapkod needs a terminal: standard input and output must be a terminal.";
    return nullptr;
  }
  winsize ws{};
  if (ioctl(out, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    whyNot = "mapkod cannot tell the size of the terminal.";
    return nullptr;
  }
  if (ws.ws_row < 25 || ws.ws_col < 80) {
    whyNot = "mapkod needs a terminal of at least 80 columns by 25 rows; this one has " +
             std::to_string(ws.ws_col) + " columns by " + std::to_string(ws.ws_row) + " rows.";
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(in, &saved) != 0) {
    whyNot = std::string("mapkod cannot set up the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Terminal>(new PosixTerminal(in, out, ws.ws_row, ws.ws_col));
}

PosixTerminal::PosixTerminal(int in, int out, int rows, int cols)
    : in_(in), out_(out), rows_(rows), cols_(cols), shownRows_(rows) {
  tcgetattr(in_, &g_sig.saved);
  termios raw = g_sig.saved;
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl+C stays the break key
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Ctrl+\ and Ctrl+Z would leave the program without a word; only the break
  // key keeps its signal.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  g_sig.raw = raw;
  g_sig.fd = out_;
  g_sig.breakKey = 0;
  g_sig.terminate = 0;
  g_sig.lost = 0;
  g_sig.active = true;
  install(SIGINT, onBreak, 0);
  install(SIGTERM, onTerminate, 0);
  install(SIGHUP, onTerminate, 0);
  install(SIGTSTP, onStop, 0);
  install(SIGCONT, onContinue, 0);
  install(SIGWINCH, onResize, SA_RESTART);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, onCrash, SA_RESETHAND);
  tcsetattr(in_, TCSANOW, &raw);
}

PosixTerminal::~PosixTerminal() { restore(); }

void PosixTerminal::restore() {
  if (restored_) return;
  if ((dirty_ || g_sig.lost) && screen_) render();
  restored_ = true;
  std::string out = kResetSeq;
  if (screen_) out += freshLine(*screen_);
  write(out);
  tcsetattr(in_, TCSANOW, &g_sig.saved);
  g_sig.active = false;
  uninstall();
  g_sig.fd = -1;
}

// The coarse clock (a few milliseconds' resolution, as the Windows
// console's tick count): it is read for every line of output and every
// poll of the user break, a precise one costs five times as much, and only
// the frames of output and the key timeouts ask it.
int64_t PosixTerminal::nowMs() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PosixTerminal::write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;  // the terminal is gone; nothing sensible is left to do
    }
    done += size_t(n);
  }
}

void PosixTerminal::invalidate() {
  // A resized window shows the screen's top-left part; cells beyond it are
  // not drawn, so nothing wraps or scrolls the terminal.
  winsize ws{};
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    shownRows_ = std::min<int>(ws.ws_row, rows_);
    renderer_.clip(ws.ws_row, ws.ws_col);
  }
  renderer_.invalidate();
  dirty_ = true;
}

std::string PosixTerminal::freshLine(const ScreenImage& s) const {
  int row = std::min(rowBelowContent(s), shownRows_);
  if (row < shownRows_) return "\x1b[" + std::to_string(row + 1) + ";1H";
  return "\x1b[" + std::to_string(shownRows_) + ";1H\r\n";
}

void PosixTerminal::render() {
  if (!screen_ || restored_) return;
  if (g_sig.lost) {
    g_sig.lost = 0;
    invalidate();
  }
  write(renderer_.render(*screen_));
  dirty_ = false;
  lastRender_ = nowMs();
}

void PosixTerminal::present(const ScreenImage& s, bool force) {
  screen_ = &s;
  dirty_ = true;
  if (force || nowMs() - lastRender_ >= kBatchMs) render();
}

bool PosixTerminal::fill(int ms) {
  pollfd p{in_, POLLIN, 0};
  int r = ::poll(&p, 1, ms);
  if (r < 0) return errno != EINTR;
  if (r == 0) return true;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    g_sig.terminate = 1;  // the terminal went away: end as on a hang-up
    return false;
  }
  char buf[256];
  ssize_t n = ::read(in_, buf, sizeof buf);
  if (n < 0) return errno != EINTR;
  if (n == 0) {
    g_sig.terminate = 1;
    return false;
  }
  if (!decoder_.partial()) partialSince_ = nowMs();
  decoder_.feed(std::string_view(buf, size_t(n)));
  return true;
}

void PosixTerminal::decodeAll(bool pauseOver) {
  while (int k = decoder_.next(pauseOver)) keys_.push_back(k);
  if (!decoder_.partial()) partialSince_ = -1;
}

int PosixTerminal::readKey(int timeoutMs) {
  int64_t deadline = nowMs() + std::max(timeoutMs, 0);
  for (bool first = true;; first = false) {
    // Before waiting, and again when a resize or a continue woke the wait.
    if (timeoutMs != 0 && (dirty_ || g_sig.lost)) render();
    decodeAll(false);
    if (decoder_.partial() && nowMs() - partialSince_ >= kEscPauseMs) decodeAll(true);
    if (!keys_.empty()) {
      int k = keys_.front();
      keys_.pop_front();
      return k;
    }
    if (g_sig.breakKey || g_sig.terminate) return 0;
    int64_t now = nowMs();
    if (timeoutMs >= 0 && !first && now >= deadline) return 0;
    int wait = timeoutMs < 0 ? -1 : int(std::max<int64_t>(0, deadline - now));
    if (decoder_.partial()) {
      int left = int(std::max<int64_t>(0, kEscPauseMs - (now - partialSince_)));
      wait = wait < 0 ? left : std::min(wait, left);
    }
    // A signal cut the wait short: the break key and the end of the process
    // go to the caller at once; anything else (a resize) only wakes us up.
    if (!fill(wait) && (g_sig.breakKey || g_sig.terminate)) return 0;
  }
}

void PosixTerminal::discardTypeahead() {
  tcflush(in_, TCIFLUSH);
  keys_.clear();
  decoder_ = KeyDecoder{};
  partialSince_ = -1;
}

bool PosixTerminal::ending() const { return g_sig.terminate != 0; }

bool PosixTerminal::takeBreak(bool altC) {
  if (g_sig.terminate) return true;
  if (g_sig.breakKey) {
    g_sig.breakKey = 0;
    return true;
  }
  if (!altC) return false;
  int64_t now = nowMs();
  if (now - lastPeek_ < kBatchMs) return false;
  lastPeek_ = now;
  if (dirty_ && now - lastRender_ >= kBatchMs) render();
  fill(0);
  decodeAll(false);
  auto it = std::find(keys_.begin(), keys_.end(), 302);
  if (it == keys_.end()) return false;
  keys_.erase(it);
  return true;
}

}  // namespace os
