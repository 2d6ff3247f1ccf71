#include "tests/support/testing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::error_code ec;
  oldCwd_ = fs::current_path(ec).string();
  // A name nobody has taken: create_directory answers false for one that exists.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; path_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("no fresh temporary directory");
    char name[32];
    std::snprintf(name, sizeof name, "mapkod-test-%012llx", static_cast<unsigned long long>(random() >> 16));
    const fs::path candidate = base / name;
    if (fs::create_directory(candidate, ec)) path_ = candidate.string();
  }
  fs::current_path(path_, ec);
  if (ec) throw std::runtime_error("cannot enter " + path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Nothing sensible to do in a destructor when this fails; the directory is
  // removed anyway.
  if (!oldCwd_.empty()) fs::current_path(oldCwd_, ec);
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const { writeFile(path_ + "/" + name, bytes); }

std::string TempDir::read(const std::string& name) const { return readFile(path_ + "/" + name); }

bool TempDir::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(path_ + "/" + name, ec);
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

ErrorAction RecordingErrors::handle(const ErrorReport& r) {
  reports.push_back(r);
  if (!script.empty()) {
    ErrorAction a = script.front();
    script.pop_front();
    return a;
  }
  if (isQuietReport(r)) {
    rt_.netErr = true;
    return ErrorAction::Default;
  }
  if (r.canDefault) return ErrorAction::Default;
  throw ProgramEnd{1};
}

RecordingErrors& recordErrors(CoreRuntime& rt) {
  auto h = std::make_unique<RecordingErrors>(rt);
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

std::vector<TraceLine> cancelTrace(const ScreenImage& s) {
  static const std::regex kLine(R"((?:Cancelled at|Called from): (\S+) \((-?\d+)\))");
  std::vector<TraceLine> lines;
  for (int r = 0; r < s.rows(); ++r) {
    const Cell* cells = s.rowCells(r);
    std::string text;
    for (int c = 0; c < s.cols(); ++c) text.push_back(char(cells[c].ch));
    std::smatch m;
    if (std::regex_search(text, m, kLine)) lines.push_back({m[1].str(), std::stoi(m[2].str())});
  }
  return lines;
}
