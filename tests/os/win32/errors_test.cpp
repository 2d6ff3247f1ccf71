// Windows error codes as the DOS codes the error reports show.
#include "os/win32/win32_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(Win32Errors, DosRangeCodesPassAndTheRestFoldOntoTheirDosCode) {
  struct Case {
    DWORD win32;
    int dos;
  } cases[] = {
      {ERROR_SUCCESS, os::OS_OK},
      {ERROR_FILE_NOT_FOUND, os::OS_NOT_FOUND},
      {ERROR_PATH_NOT_FOUND, os::OS_PATH_NOT_FOUND},
      {ERROR_ACCESS_DENIED, os::OS_ACCESS_DENIED},
      {ERROR_SHARING_VIOLATION, os::OS_SHARING_VIOLATION},
      {ERROR_LOCK_VIOLATION, os::OS_LOCK_VIOLATION},
      {ERROR_HANDLE_DISK_FULL, os::OS_NO_SPACE},
      // Below 90 the Windows code is the DOS code.
      {ERROR_NOT_READY, 21},
      {ERROR_WRITE_FAULT, 29},
      {ERROR_READ_FAULT, 30},
      {ERROR_GEN_FAILURE, 31},
      {ERROR_NETWORK_ACCESS_DENIED, 65},
      {ERROR_INVALID_PARAMETER, 87},
      // ... unless the program tests for a closer one.
      {ERROR_BAD_NETPATH, os::OS_PATH_NOT_FOUND},
      {ERROR_BAD_NET_NAME, os::OS_PATH_NOT_FOUND},
      {ERROR_CURRENT_DIRECTORY, os::OS_ACCESS_DENIED},
      {ERROR_FILE_EXISTS, os::OS_FILE_EXISTS},
      // Above it, the closest DOS code, or the general failure.
      {ERROR_DELETE_PENDING, os::OS_ACCESS_DENIED},
      {ERROR_NOT_LOCKED, os::OS_LOCK_VIOLATION},
      {ERROR_DISK_FULL, os::OS_NO_SPACE},
      {ERROR_ALREADY_EXISTS, os::OS_FILE_EXISTS},
      {ERROR_INVALID_NAME, os::OS_INVALID_NAME},
      {ERROR_FILENAME_EXCED_RANGE, os::OS_INVALID_NAME},
      {ERROR_NEGATIVE_SEEK, os::OS_GENERAL},
      {ERROR_PRINTER_NOT_FOUND, os::OS_GENERAL},
  };
  for (const Case& c : cases) EXPECT_EQ(os::win32::dosCodeFromWin32(c.win32), c.dos) << "Windows error " << c.win32;
}

}  // namespace
