// Starting the mailer on Windows: CreateProcessW with the program's own path
// (so nothing is looked up along PATH and no shell ever reads the command
// line), a command line quoted by the C runtime's rules, no console of its
// own to draw on, and the null device for its standard handles.
#include "os/process.h"

#include <windows.h>

#include "os/win32/command_line.h"
#include "os/win32/wide_text.h"

namespace os {
namespace {

// A handle that closes itself.
struct OwnedHandle {
  HANDLE h = nullptr;
  ~OwnedHandle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

int runProgram(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return kProgramNotStarted;
  std::vector<std::wstring> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(win32::widen(path));
  for (const std::string& a : args) argv.push_back(win32::widen(a));
  std::wstring line = win32::commandLine(argv);

  // The only handle the child inherits.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle nul;
  nul.h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (nul.h == INVALID_HANDLE_VALUE) return kProgramNotStarted;

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul.h;
  PROCESS_INFORMATION pi{};
  // A bare name in lpApplicationName is the file in the current directory.
  if (!CreateProcessW(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &si, &pi))
    return kProgramNotStarted;
  OwnedHandle process, thread;
  process.h = pi.hProcess;
  thread.h = pi.hThread;

  DWORD code = 0;
  if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(pi.hProcess, &code))
    return kProgramNotStarted;
  // Exit codes are 32 bits here; beyond 255 (exit(-1), a crash's status)
  // they answer 255, as a POSIX exit status would for exit(-1).
  return code > 255 ? 255 : int(code);
}

}  // namespace os
