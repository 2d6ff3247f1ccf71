#include "os/posix/errno_codes.h"

#include <cerrno>

namespace os {

int dosCodeFromErrno(int err) {
  switch (err) {
    case 0: return OS_OK;
    case ENOENT: return OS_NOT_FOUND;
    case ENOTDIR: return OS_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EROFS: return OS_ACCESS_DENIED;
    case EMFILE: case ENFILE: return OS_TOO_MANY_OPEN;
    case EBADF: return OS_INVALID_HANDLE;
    case EWOULDBLOCK: case EBUSY: case ETXTBSY: return OS_SHARING_VIOLATION;
    // A file-size limit (ulimit -f) is a full disk to the program.
    case ENOSPC: case EDQUOT: case EFBIG: return OS_NO_SPACE;
    case EEXIST: return OS_FILE_EXISTS;
    case ENAMETOOLONG: case EINVAL: return OS_INVALID_NAME;
    default: return OS_GENERAL;
  }
}

}  // namespace os
