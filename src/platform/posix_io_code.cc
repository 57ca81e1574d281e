#include "platform/posix_io_code.h"

#include <cerrno>

namespace a2t::platform {

IoCode IoCodeFromErrno(int error) {
  switch (error) {
    case ENOENT: return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;  // access denied
    case EBADF: return 6;    // invalid handle
    case ENOMEM: return 8;   // not enough memory
    case EIO: return 29;     // write fault
    case EEXIST: return 80;  // file exists
    case EINVAL: return 87;  // invalid parameter
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;  // disk full
    case EPIPE: return 109;  // broken pipe
    case EBUSY: return 170;  // busy
    default: return -error;
  }
}

}  // namespace a2t::platform
