#include "tests/support/testing.h"

#include <algorithm>
#include <cctype>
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

bool isDeviceName(const std::string& path) {
#ifdef _WIN32
  std::string base = fs::path(path).filename().string();
  base = base.substr(0, base.find('.'));
  for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
         base[3] <= '9';
#else
  (void)path;
  return false;
#endif
}

fs::path fileSystemPath(const std::string& path) {
#ifdef _WIN32
  // The tests write names in UTF-8, as Linux stores them; Windows takes them
  // as UTF-16.
  const fs::path p(std::u8string(path.begin(), path.end()));
  // The \\?\ form of a full path names a file even where the last part is
  // a device name.
  if (isDeviceName(path)) {
    // Not fs::absolute: GetFullPathName turns a device name into the device.
    std::wstring full = (p.is_absolute() ? p : fs::current_path() / p).wstring();
    std::replace(full.begin(), full.end(), L'/', L'\\');
    return fs::path(LR"(\\?\)" + full);
  }
  return p;
#else
  return fs::path(path);
#endif
}

std::string utf8Name(const fs::path& name) {
  const std::u8string s = name.u8string();
  return std::string(s.begin(), s.end());
}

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
#ifdef _WIN32
  // By the \\?\ form of the path, so that files named like devices
  // ("LPT1.prn") go as files and are not taken for the devices.
  fs::remove_all(fs::path(LR"(\\?\)" + fs::path(path_).make_preferred().wstring()), ec);
#else
  fs::remove_all(path_, ec);
#endif
}

void TempDir::write(const std::string& name, const std::string& bytes) const { writeFile(path_ + "/" + name, bytes); }

std::string TempDir::read(const std::string& name) const { return readFile(path_ + "/" + name); }

bool TempDir::exists(const std::string& name) const {
  std::error_code ec;
  if (!fs::exists(fileSystemPath(path_ + "/" + name), ec)) return false;
#ifdef _WIN32
  // Windows finds a name in any letter case; the tests mean the name as
  // stored, as on Linux.
  fs::path at = path_;
  for (const fs::path& part : fs::path(std::u8string(name.begin(), name.end()))) {
    bool found = false;
    for (const auto& e : fs::directory_iterator(at, ec)) found = found || e.path().filename() == part;
    if (!found) return false;
    at /= part;
  }
#endif
  return true;
}

int runCommand(const std::string& command, std::string& out) {
#ifdef _WIN32
  (void)command;
  (void)out;
  return -1;
#else
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p);
#endif
}

std::optional<std::string> commandOutput(const std::string& command) {
  std::string out;
  if (runCommand(command, out) != 0) return std::nullopt;
  return out;
}

bool runSystemPython(const std::string& program, std::string& out) {
  // The reader is Debian's python3-dbf; a Windows build has neither.
  return runCommand("/usr/bin/python3 -c '" + program + "' 2>&1", out) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(fileSystemPath(path), std::ios::binary);
  if (!in) {
#ifdef _WIN32
    std::string bytes;
    if (readHeldFile(path, bytes)) return bytes;
#endif
    return {};
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fileSystemPath(path), std::ios::binary | std::ios::trunc);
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
  if (r.canDefault && !quitAlways) return ErrorAction::Default;
  throw ProgramEnd{1};
}

RecordingErrors& recordErrors(CoreRuntime& rt) {
  auto h = std::make_unique<RecordingErrors>(rt);
  RecordingErrors& ref = *h;
  rt.errorHandler = std::move(h);
  return ref;
}

#ifndef _WIN32
namespace {

bool executable(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  constexpr fs::perms anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  return !ec && fs::is_regular_file(st) && (st.permissions() & anyExec) != fs::perms::none;
}

}  // namespace
#endif

bool haveProgram(const std::string& name) {
#ifdef _WIN32
  // The tools the tests look for (qpdf, pdftotext, CUPS's) are Linux
  // programs, which a Windows test binary cannot start.
  (void)name;
  return false;
#else
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && executable(dir + "/" + name)) return true;
  return false;
#endif
}

bool strictTesting() {
#ifdef _WIN32
  // Every tool a test needs is a Linux program (see haveProgram): under Wine
  // its checks are skipped, also in CI, and the Linux build makes them.
  return false;
#endif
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

std::vector<TraceLine> cancelTrace(const os::ScreenImage& s) {
  static const std::regex kLine(R"((?:Cancelled at|Called from): (\S+) \((-?\d+)\))");
  std::vector<TraceLine> lines;
  for (int r = 0; r < s.rows(); ++r) {
    const os::Cell* cells = s.rowCells(r);
    std::string text;
    for (int c = 0; c < s.cols(); ++c) text.push_back(char(cells[c].ch));
    std::smatch m;
    if (std::regex_search(text, m, kLine)) lines.push_back({m[1].str(), std::stoi(m[2].str())});
  }
  return lines;
}
