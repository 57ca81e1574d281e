/*
 * One switch folds errno values with a shared meaning into one code, so only the default case
 * keeps the exact errno.
 */
#include "platform/posix_io_code.h"

#include <cerrno>

namespace a2t::platform {

IoCode IoCodeFromErrno(int error) {
  switch (error) {
    case ENOENT: return kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kIoPathNotFound;
    case EMFILE:
    case ENFILE: return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // Opening a folder or a running program for writing is refused like a missing permission.
    case ETXTBSY: return kIoAccessDenied;
    case EBADF: return kIoInvalidHandle;
    case ENOMEM: return kIoNotEnoughMemory;
    case EIO: return kIoWriteFault;
    case EEXIST: return kIoFileExists;
    case EINVAL: return kIoInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    // A quota or file-size limit stops a write as a full disk does.
    case EFBIG: return kIoDiskFull;
    case EPIPE: return kIoBrokenPipe;
    case EBUSY: return kIoBusy;
    default: return -error;
  }
}

}  // namespace a2t::platform
