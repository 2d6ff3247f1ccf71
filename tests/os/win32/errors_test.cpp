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
      {ERROR_SUCCESS, OS_OK},
      {ERROR_FILE_NOT_FOUND, OS_NOT_FOUND},
      {ERROR_PATH_NOT_FOUND, OS_PATH_NOT_FOUND},
      {ERROR_ACCESS_DENIED, OS_ACCESS_DENIED},
      {ERROR_SHARING_VIOLATION, OS_SHARING_VIOLATION},
      {ERROR_LOCK_VIOLATION, OS_LOCK_VIOLATION},
      {ERROR_HANDLE_DISK_FULL, OS_NO_SPACE},
      // Below 90 the Windows code is the DOS code.
      {ERROR_NOT_READY, 21},
      {ERROR_WRITE_FAULT, 29},
      {ERROR_READ_FAULT, 30},
      {ERROR_GEN_FAILURE, 31},
      {ERROR_NETWORK_ACCESS_DENIED, 65},
      {ERROR_INVALID_PARAMETER, 87},
      // ... unless the program tests for a closer one.
      {ERROR_BAD_NETPATH, OS_PATH_NOT_FOUND},
      {ERROR_BAD_NET_NAME, OS_PATH_NOT_FOUND},
      {ERROR_CURRENT_DIRECTORY, OS_ACCESS_DENIED},
      {ERROR_FILE_EXISTS, OS_FILE_EXISTS},
      // Above it, the closest DOS code, or the general failure.
      {ERROR_DELETE_PENDING, OS_ACCESS_DENIED},
      {ERROR_NOT_LOCKED, OS_LOCK_VIOLATION},
      {ERROR_DISK_FULL, OS_NO_SPACE},
      {ERROR_ALREADY_EXISTS, OS_FILE_EXISTS},
      {ERROR_INVALID_NAME, OS_INVALID_NAME},
      {ERROR_FILENAME_EXCED_RANGE, OS_INVALID_NAME},
      {ERROR_NEGATIVE_SEEK, OS_GENERAL},
      {ERROR_PRINTER_NOT_FOUND, OS_GENERAL},
  };
  for (const Case& c : cases) EXPECT_EQ(os::win32::dosCodeFromWin32(c.win32), c.dos) << "Windows error " << c.win32;
}

}  // namespace
