// Starting the mailer on Windows: CreateProcessW with the program's own path
// (so nothing is looked up along PATH and no shell ever reads the command
// line), a command line quoted by the C runtime's rules, no console of its
// own to draw on, and the null device for its standard handles.
//
// The null device is the only handle the child inherits: inheritance is on
// for it, and an explicit handle list (PROC_THREAD_ATTRIBUTE_HANDLE_LIST)
// keeps every other inheritable handle of the program (a table, the
// journal, a port, made inheritable by whatever library) out of the mailer,
// which could otherwise hold them open after the program ends.
#include "os/process.h"

#include <windows.h>

#include <vector>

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

// A process-and-thread attribute list naming the only handles a child
// inherits.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buf_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr))
      ok_ = false;
  }
  ~InheritedHandles() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // Null when the list could not be made.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return ok_ ? list_ : nullptr; }

 private:
  std::vector<HANDLE> handles_;  // the list points into this
  std::vector<BYTE> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = true;
};

}  // namespace

int runProgram(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return kProgramNotStarted;
  std::vector<std::wstring> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(win32::widen(path));
  for (const std::string& a : args) argv.push_back(win32::widen(a));
  std::wstring line = win32::commandLine(argv);

  // The only handle the child inherits (the list below).
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle nul;
  nul.h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (nul.h == INVALID_HANDLE_VALUE) return kProgramNotStarted;

  // Without the list the child would get every inheritable handle: better
  // not started at all.
  InheritedHandles inherited({nul.h});
  if (!inherited.list()) return kProgramNotStarted;

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = nul.h;
  si.lpAttributeList = inherited.list();
  PROCESS_INFORMATION pi{};
  // A bare name in lpApplicationName is the file in the current directory.
  if (!CreateProcessW(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &pi))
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
