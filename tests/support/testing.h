// Test support: a fresh temporary working directory per test and an error
// handler that records reports and answers from a script.
#pragma once

#include <deque>
#include <filesystem>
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
  ErrorAction handle(Runtime& rt, const ErrorReport& r) override;
  std::vector<ErrorReport> reports;
  std::deque<ErrorAction> script;
};

// Installs a RecordingErrors into the runtime and returns it.
RecordingErrors& recordErrors(Runtime& rt);

// Runs a Python program with the system interpreter (Debian's, which has the
// python3-dbf cross-check reader); its output goes to `out`. False when it
// fails.
bool runSystemPython(const std::string& program, std::string& out);

// Creates one directory; false when it exists or cannot be made.
bool makeDirectory(const std::string& path);

// Sets an environment variable of this process, or removes it (nullopt).
void setEnvironment(const std::string& name, const std::optional<std::string>& value);

// Windows keeps the names of its devices (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9), with any extension, for the devices: "LPT1.prn" is the port. True
// for such a name on Windows; never on Linux, where they are plain names.
bool isDeviceName(const std::string& path);
// The path by which the tests reach a file, device names included (on
// Windows their \\?\ form, which names the file).
std::filesystem::path fileSystemPath(const std::string& path);

// Reads a file's bytes by path; "" when missing.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
