/*
 * Forks a second process and drives it with one-line commands over a pair of pipes. The parent's
 * send() writes a line; the child's loop in childMain() reads it, lets run() carry it out on the
 * child's own runtime and writes one line back, which answer() picks up. Answers carry no number
 * and match commands only by their order, so whoever sends without waiting must collect that
 * answer before the next one makes sense. Bytes read beyond the first line stay in a buffer on
 * each side for the next call.
 */
#include "tests/storage_share/share_agent_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "runtime/runtime.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"
#include "tests/support/testing.h"

// OFD locks belong to the open file description, so through this fresh open even locks the same
// process holds by another descriptor count as conflicts. The kernel overwrites fl with a
// conflicting lock, or sets l_type to F_UNLCK. Length 0 means "to the end, however far", so offset
// 0 with length 0 asks about every byte, including those past the file's size.
std::string probeLock(const std::string& path, uint64_t offset, uint64_t length) {
  int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return "fail open";
  // The braces also zero l_pid, which the F_OFD_ commands demand; with another value the call
  // fails with EINVAL.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = off_t(length);
  int rc = ::fcntl(fd, F_OFD_GETLK, &fl);
  ::close(fd);
  if (rc != 0) return "fail getlk";
  if (fl.l_type == F_UNLCK) return "free";
  return "held " + std::to_string(uint64_t(fl.l_start)) + " " + std::to_string(uint64_t(fl.l_len));
}

namespace {

bool writeLine(int fd, const std::string& line) {
  std::string s = line + "\n";
  const char* p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Reads one line; false at the end of input or after `ms` without one
// (negative: wait for ever).
bool readLine(int fd, std::string& buffer, std::string& line, int ms) {
  for (;;) {
    // The buffer is searched before polling because one read can bring in several lines, and poll
    // knows nothing of those already taken. `ms` starts afresh with each poll, so a line arriving
    // in pieces can take longer altogether.
    size_t nl = buffer.find('\n');
    if (nl != std::string::npos) {
      line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer.append(buf, size_t(n));
  }
}

std::string lastReport(const RecordingErrors& errs) {
  if (errs.reports.empty()) return "fail";
  const ErrorReport& r = errs.reports.back();
  return "fail " + std::to_string(r.gencode) + "/" + std::to_string(r.subcode) + "/" + std::to_string(r.oscode);
}

// The child's side: one runtime, one table in its current area.
std::string run(Runtime& rt, RecordingErrors& errs, const std::string& command) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  auto table = [&] { return static_cast<WorkAreas&>(*rt.areas).cur(); };
  // Reports pile up over the child's life, so a command has failed when the list grew since this
  // point, not when it is non-empty.
  size_t before = errs.reports.size();
  auto failedNow = [&] { return errs.reports.size() > before; };
  if (verb == "open") {
    std::string file, mode, index;
    in >> file >> mode >> index;
    if (!DBUSEAREA(rt, false, "", file, {}, Value(mode == "shared"))) return lastReport(errs);
    if (!index.empty()) ORDLISTADD(rt, Value(index));
    return failedNow() ? lastReport(errs) : "ok";
  }
  if (!table() && verb != "probe") return "fail no table";
  if (verb == "rlock") {
    long n = 0;
    in >> n;
    return DBRLOCK(rt, Value(double(n))) ? "held" : "refused";
  }
  if (verb == "flock") return FLOCK(rt) ? "held" : "refused";
  if (verb == "unlock") {
    DBUNLOCK(rt);
    return "ok";
  }
  if (verb == "append") {
    std::string name;
    in >> name;
    if (!DBAPPEND(rt)) return lastReport(errs);
    fieldPut(rt, "FIELD", "NAME", Value(name));
    long rec = RECNO(rt);
    // Unlocking comes before the failure check, so a report raised by the unlock counts too.
    DBUNLOCK(rt);
    return failedNow() ? lastReport(errs) : "ok " + std::to_string(rec);
  }
  if (verb == "appendmany") {
    long count = 0;
    std::string prefix;
    in >> count >> prefix;
    for (long i = 0; i < count; ++i) {
      if (!DBAPPEND(rt)) return lastReport(errs);
      fieldPut(rt, "FIELD", "NAME", Value(prefix + std::to_string(i)));
    }
    DBUNLOCK(rt);
    return failedNow() ? lastReport(errs) : "ok";
  }
  if (verb == "put" || verb == "putmemo") {
    long n = 0;
    std::string text;
    in >> n;
    std::getline(in, text);
    // Extraction stops right behind the number, so the rest of the line begins with the separating
    // space. Only that one is dropped: "put 2 a b" assigns "a b".
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    DBGOTO(rt, Value(double(n)));
    if (!DBRLOCK(rt, Value(double(n)))) return "refused";
    fieldPut(rt, "FIELD", verb == "put" ? "NAME" : "NOTE", Value(text));
    DBRUNLOCK(rt, Value(double(n)));
    return failedNow() ? lastReport(errs) : "ok";
  }
  if (verb == "getmemo") {
    long n = 0;
    in >> n;
    DBGOTO(rt, Value(double(n)));
    Value v = fieldGet(rt, "FIELD", "NOTE");
    return failedNow() ? lastReport(errs) : v.str();
  }
  if (verb == "seek") {
    std::string key;
    in >> key;
    return DBSEEK(rt, Value(key)) ? "found " + std::to_string(RECNO(rt)) : "notfound";
  }
  if (verb == "probe") {
    std::string file;
    uint64_t offset = 0, length = 0;
    in >> file >> offset >> length;
    return probeLock(file, offset, length);
  }
  if (verb == "close") {
    DBCLOSEAREA(rt);
    return failedNow() ? lastReport(errs) : "ok";
  }
  return "fail unknown command";
}

[[noreturn]] void childMain(int in, int out) {
  int code = 0;
  {
    // The inner block destroys the runtime before _exit, which runs no destructors, exit handlers
    // or stdio flushes; those copied by the fork are the parent's business.
    Runtime rt;
    installStorage(rt);
    RecordingErrors& errs = recordErrors(rt);
    std::string buffer, line;
    while (readLine(in, buffer, line, -1)) {
      if (line == "quit") break;
      std::string reply;
      try {
        reply = run(rt, errs, line);
      } catch (const ProgramEnd&) {
        // The loop goes on after a program end, but the code stays 1 and reaches the parent
        // through quit().
        reply = lastReport(errs) + " (program end)";
        code = 1;
      }
      if (!writeLine(out, reply)) break;
    }
    DBCLOSEALL(rt);
  }
  ::_exit(code);
}

}  // namespace

Agent::Agent() {
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    // The parent's open files are the parent's: an inherited descriptor
    // would keep its locks and share modes alive after the parent closes
    // them, which no other program could do.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != down[0] && fd != up[1]) ::close(fd);
    childMain(down[0], up[1]);
  }
  ::close(down[0]);
  ::close(up[1]);
  toChild_ = down[1];
  fromChild_ = up[0];
}

Agent::~Agent() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (toChild_ >= 0) ::close(toChild_);
  if (fromChild_ >= 0) ::close(fromChild_);
}

void Agent::send(const std::string& command) { writeLine(toChild_, command); }

// "timeout" also stands for a closed pipe. A late answer is not dropped: the next call returns it,
// which lets a test see a command blocked first and finished later.
std::string Agent::answer(int ms) {
  std::string line;
  return readLine(fromChild_, pending_, line, ms) ? line : "timeout";
}

std::string Agent::ask(const std::string& command, int ms) {
  send(command);
  return answer(ms);
}

// Gives -1 without a running child, so also on a second call. Clearing pid_ keeps the destructor
// from signalling a process already reaped. A child killed by signal 9 yields 128 + 9 = 137.
int Agent::quit() {
  if (pid_ <= 0) return -1;
  send("quit");
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
