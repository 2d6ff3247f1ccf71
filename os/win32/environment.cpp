/*
 * The COMPUTERNAME variable answers first; where it is unset, empty or too long for the buffer,
 * GetComputerNameW is asked.
 */
#include "os/environment.h"

#include <windows.h>

#include "os/win32/wide_text.h"

namespace os {

std::string computerName() {
  wchar_t name[256];
  DWORD n = GetEnvironmentVariableW(L"COMPUTERNAME", name, 256);
  if (n > 0 && n < 256) return os::win32::narrow(std::wstring_view(name, n));
  n = 256;
  if (GetComputerNameW(name, &n)) return os::win32::narrow(std::wstring_view(name, n));
  return "";
}

}  // namespace os
