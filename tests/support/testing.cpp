#include "tests/support/testing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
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
