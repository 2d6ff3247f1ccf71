// Test support: a fresh temporary working directory per test and an error
// handler that records reports and answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "runtime/runtime.h"

// Creates a fresh directory under the system's temporary directory, makes it
// the current directory for the life of the object, and removes it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Writes a file (relative to the directory) with the given bytes.
  void write(const std::string& name, const std::string& bytes) const;
  // Reads a whole file; "" when missing.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

// Records every report. Answers from the script front to back; when the script
// is empty it answers Default when allowed, else Retry is never chosen and the
// program ends with ProgramEnd{1}, as Quit would.
class RecordingErrors : public ErrorHandler {
 public:
  explicit RecordingErrors(CoreRuntime& rt) : rt_(rt) {}
  ErrorAction handle(const ErrorReport& r) override;
  std::vector<ErrorReport> reports;
  std::deque<ErrorAction> script;
  // Set: with the script empty, a report not answered quietly ends the
  // program (Quit) even where Default is allowed.
  bool quitAlways = false;

 private:
  CoreRuntime& rt_;
};

// Installs a RecordingErrors into the runtime and returns it.
RecordingErrors& recordErrors(CoreRuntime& rt);

// One line of a user break's trace on the screen: "Cancelled at: NAME (n)"
// or "Called from: NAME (n)".
struct TraceLine {
  std::string name;
  int line = 0;
  bool operator==(const TraceLine&) const = default;
};
// The trace lines on the screen, top to bottom.
std::vector<TraceLine> cancelTrace(const os::ScreenImage& s);

// Runs a shell command (POSIX; on Windows nothing runs and the answer is
// -1), its standard output appended to `out`; answers its status as pclose
// gives it, 0 exactly when it ended with exit code 0.
int runCommand(const std::string& command, std::string& out);
// The standard output of a command that ended with exit code 0, else nullopt.
std::optional<std::string> commandOutput(const std::string& command);

// Runs a Python program with the system interpreter (Debian's, which has the
// python3-dbf cross-check reader); its output goes to `out`. False when it
// fails.
bool runSystemPython(const std::string& program, std::string& out);

// Windows keeps the names of its devices (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9), with any extension, for the devices: "LPT1.prn" is the port. True
// for such a name on Windows; never on Linux, where they are plain names.
bool isDeviceName(const std::string& path);
// The path by which the tests reach a file, device names included (on
// Windows their \\?\ form, which names the file). The tests write names in
// UTF-8, as Linux stores them.
std::filesystem::path fileSystemPath(const std::string& path);
// A name as the tests write it: UTF-8 on every system.
std::string utf8Name(const std::filesystem::path& name);

// Reads a file's bytes by path; "" when missing. On Windows also a file this
// process holds for sole use, which Linux lets a test read anyway.
std::string readFile(const std::string& path);
#ifdef _WIN32
// The bytes of a file this process holds in a share mode that refuses
// another open, read through its own handle (held_file_win32.cpp); false
// when the file is not held here.
bool readHeldFile(const std::string& path, std::string& bytes);
#endif
void writeFile(const std::string& path, const std::string& bytes);

// True when a program of that name is on PATH.
bool haveProgram(const std::string& name);

// True where a test may not skip for want of a tool or service: in CI (the
// environment variable CI set and not empty), where everything is installed.
bool strictTesting();

// Ends the test when something it needs (named by `what`) is missing: there
// it fails in CI and is skipped elsewhere, which ctest reports as skipped,
// never as passed. Like GTEST_SKIP, it returns from the calling function.
#define MAPKOD_NEED(available, what)                                       \
  do {                                                                     \
    if (!(available)) {                                                    \
      if (strictTesting()) GTEST_FAIL() << "missing: " << (what) << " (CI needs it)"; \
      GTEST_SKIP() << "missing: " << (what);                               \
    }                                                                      \
  } while (0)

// Waits until `ready` answers true, asking every few milliseconds, at most
// `limit` long; answers whether it did. For conditions set by another
// process, which no fixed sleep can be sure to wait for.
bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& ready);
