// A second process for the sharing tests: a forked child with a runtime of
// its own that opens the tables in the same directory and carries out
// one-line commands sent over a pipe, answering each with one line.
//
// Commands (the child's table is in its current area):
//   open FILE shared|excl [index]  ok | fail GEN/SUB/OS
//   rlock N / flock                held | refused
//   unlock                         ok
//   append NAME                    ok RECNO   (append, assign NAME, unlock)
//   appendmany COUNT PREFIX        ok         (COUNT appends named PREFIX0..)
//   put N NAME                     ok | refused  (lock N, assign NAME, unlock)
//   putmemo N TEXT / getmemo N     ok / the text
//   seek KEY                       found RECNO | notfound
//   probe FILE OFFSET LENGTH       free | held START LENGTH
//   close                          ok
// Anything the child cannot do is answered "fail ...".
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The byte-range lock of another open file description that conflicts with
// an exclusive lock of the range, found with F_OFD_GETLK on a fresh open of
// the file: "free" or "held START LENGTH".
std::string probeLock(const std::string& path, uint64_t offset, uint64_t length);

class Agent {
 public:
  // Forks the child; it runs until quit() or the object dies.
  Agent();
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Sends a command and waits for its answer ("timeout" after `ms`).
  std::string ask(const std::string& command, int ms = 10000);
  // Sends a command without waiting for the answer.
  void send(const std::string& command);
  // The next answer, or "timeout" when none comes within `ms`.
  std::string answer(int ms = 10000);
  // Ends the child; its exit status (0 when all went well).
  int quit();

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;
};
