#include "kit/failure.h"

#include <cerrno>

namespace vantrel {

int ErrorCodeForErrno(int err) {
  switch (err) {
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case ENAMETOOLONG: return kErrBadFileName;
    case EISDIR: return kErrPathFileAccess;
    case EIO: return kErrDeviceIoError;
    case ENXIO:
    case ENODEV: return kErrDeviceUnavailable;
    default: return kErrPathFileAccess;
  }
}

}  // namespace vantrel
