#include "os/win32/win32_errors.h"

#include <windows.h>

namespace os::win32 {

int dosCodeFromWin32(unsigned long err) {
  switch (err) {
    case ERROR_SUCCESS: return OS_OK;
    case ERROR_FILE_NOT_FOUND: return OS_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE: return OS_PATH_NOT_FOUND;
    case ERROR_TOO_MANY_OPEN_FILES: return OS_TOO_MANY_OPEN;
    case ERROR_ACCESS_DENIED:
    // A file deleted while another program still has it open keeps its name
    // until that program lets go; meanwhile it is as good as locked away.
    case ERROR_DELETE_PENDING:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIRECTORY: return OS_ACCESS_DENIED;
    case ERROR_INVALID_HANDLE: return OS_INVALID_HANDLE;
    case ERROR_SHARING_VIOLATION: return OS_SHARING_VIOLATION;
    // Unlocking a range that is not held: Windows says 158, Wine 33; both
    // are a lock refused.
    case ERROR_LOCK_VIOLATION:
    case ERROR_NOT_LOCKED: return OS_LOCK_VIOLATION;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return OS_NO_SPACE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return OS_FILE_EXISTS;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME: return OS_INVALID_NAME;
    // The codes below 90 are the DOS codes themselves (21 drive not ready,
    // 29 and 30 write and read fault, 65 network access denied): the alert
    // shows them as they are.
    default: return err < 90 ? int(err) : OS_GENERAL;
  }
}

int lastDosCode() { return dosCodeFromWin32(GetLastError()); }

}  // namespace os::win32
