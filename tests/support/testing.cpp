#include "tests/support/testing.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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
  // The \\?\ form of a full path names a file even where the last part is
  // a device name.
  if (isDeviceName(path)) {
    // Not fs::absolute: GetFullPathName turns a device name into the device.
    fs::path p(path);
    std::wstring full = (p.is_absolute() ? p : fs::current_path() / p).wstring();
    std::replace(full.begin(), full.end(), L'/', L'\\');
    return fs::path(LR"(\\?\)" + full);
  }
#endif
  return fs::path(path);
}

TempDir::TempDir() {
  std::error_code ec;
  oldCwd_ = fs::current_path(ec).string();
  // A name no other test (of this process or another) has: create_directory
  // answers false for one that exists, so a clash only costs another try.
  static unsigned counter = 0;
  const auto seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
  const fs::path base = fs::temp_directory_path(ec);
  for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "mapkod-test-%08x-%u", seed ^ unsigned(attempt * 7919), ++counter);
    const fs::path p = base / name;
    if (fs::create_directory(p, ec)) path_ = p.string();
  }
  if (path_.empty()) throw std::runtime_error("no temporary directory could be made");
  fs::current_path(path_, ec);
  if (ec) throw std::runtime_error("cannot enter " + path_);
}

TempDir::~TempDir() {
  std::error_code ec;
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
  for (const fs::path& part : fs::path(name)) {
    bool found = false;
    for (const auto& e : fs::directory_iterator(at, ec)) found = found || e.path().filename() == part;
    if (!found) return false;
    at /= part;
  }
#endif
  return true;
}

bool makeDirectory(const std::string& path) {
  std::error_code ec;
  return fs::create_directory(path, ec);
}

void setEnvironment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
#else
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

bool runSystemPython(const std::string& program, std::string& out) {
#ifdef _WIN32
  // The reader is Debian's python3-dbf; a Windows build has neither.
  (void)program;
  (void)out;
  return false;
#else
  std::string cmd = "/usr/bin/python3 -c '" + program + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0;
#endif
}

#ifdef _WIN32
namespace {

// The bytes of a file this process holds open in a share mode that refuses a
// second open (a table opened for sole use), read through the process's own
// handle: Windows share modes are mandatory, so a test could not otherwise
// look at a file while the program under test has it open, as it can on
// Linux. Positioned reads leave the program's file positions alone.
bool readThroughOwnHandle(const std::string& path, std::string& bytes) {
  const std::wstring wide = fs::path(path).wstring();
  HANDLE probe = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  const std::wstring want = std::wstring(LR"(\\?\)") + full;
  for (uintptr_t value = 4; value < 0x4000; value += 4) {
    HANDLE h = reinterpret_cast<HANDLE>(value);
    if (GetFileType(h) != FILE_TYPE_DISK) continue;
    wchar_t name[MAX_PATH + 8];
    const DWORD len = GetFinalPathNameByHandleW(h, name, MAX_PATH + 8, FILE_NAME_NORMALIZED);
    if (len == 0 || len >= MAX_PATH + 8) continue;
    if (CompareStringOrdinal(name, int(len), want.c_str(), int(want.size()), TRUE) != CSTR_EQUAL) continue;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) return false;
    bytes.assign(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    OVERLAPPED at{};
    return bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, &at) && got == bytes.size());
  }
  return false;
}

}  // namespace
#endif

std::string readFile(const std::string& path) {
  std::ifstream in(fileSystemPath(path), std::ios::binary);
  if (!in) {
#ifdef _WIN32
    std::string bytes;
    if (readThroughOwnHandle(path, bytes)) return bytes;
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
