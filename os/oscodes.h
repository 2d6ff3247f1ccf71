// The one error convention of the operating-system layer: DOS-style codes, as
// error reports show them ("(DOS Error 32)"). Every os/ call that can fail
// answers one of these (0 for success); each backend maps its own errors
// (errno, GetLastError) onto them once, in its own files.
#pragma once

namespace os {

enum OsCode : int {
  OS_OK = 0,
  OS_NOT_FOUND = 2,          // the file does not exist
  OS_PATH_NOT_FOUND = 3,     // a directory of the path does not exist
  OS_TOO_MANY_OPEN = 4,
  OS_ACCESS_DENIED = 5,      // no permission, read-only medium, or the name is a directory
  OS_INVALID_HANDLE = 6,
  OS_GENERAL = 31,           // any failure without a closer code
  OS_SHARING_VIOLATION = 32, // another open holds the file in a mode that excludes this one
  OS_LOCK_VIOLATION = 33,    // another open holds a conflicting byte-range lock
  OS_NO_SPACE = 39,          // the disk is full (or the quota or the file-size limit reached)
  OS_FILE_EXISTS = 80,
  OS_INVALID_NAME = 123,     // the name is empty, too long or not a valid name
};

}  // namespace os
