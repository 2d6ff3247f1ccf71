#include "tests/support/testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

TempDir::TempDir() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mapkod-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

TempDir::~TempDir() {
  if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) {
    // Nothing sensible to do in a destructor; the directory is removed anyway.
  }
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const { writeFile(path_ + "/" + name, bytes); }

std::string TempDir::read(const std::string& name) const { return readFile(path_ + "/" + name); }

bool TempDir::exists(const std::string& name) const {
  struct stat st;
  return ::stat((path_ + "/" + name).c_str(), &st) == 0;
}

bool runSystemPython(const std::string& program, std::string& out) {
  std::string cmd = "/usr/bin/python3 -c '" + program + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

ErrorAction RecordingErrors::handle(Runtime& rt, const ErrorReport& r) {
  reports.push_back(r);
  if (!script.empty()) {
    ErrorAction a = script.front();
    script.pop_front();
    return a;
  }
  if (isQuietReport(r)) {
    rt.netErr = true;
    return ErrorAction::Default;
  }
  if (r.canDefault) return ErrorAction::Default;
  throw ProgramEnd{1};
}

RecordingErrors& recordErrors(Runtime& rt) {
  auto h = std::make_unique<RecordingErrors>();
  RecordingErrors& ref = *h;
  rt.errorHandler = std::move(h);
  return ref;
}

bool haveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

bool strictTesting() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

bool waitUntil(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (ready()) return true;
    if (late) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
