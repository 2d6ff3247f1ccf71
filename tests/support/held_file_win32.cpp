// Windows only: the bytes of a file this process holds for sole use.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/testing.h"

namespace fs = std::filesystem;

// The bytes of a file this process holds open in a share mode that refuses a
// second open (a table opened for sole use), read through the process's own
// handle: Windows share modes are mandatory, so a test could not otherwise
// look at a file while the program under test has it open, as it can on
// Linux. Positioned reads leave the program's file positions alone.
bool readHeldFile(const std::string& path, std::string& bytes) {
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


