// errno values in the program's Windows-numbered I/O codes.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_IO_CODE_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_IO_CODE_H_

#include "util/io_code.h"

namespace a2t::platform {

// The Windows code of the same meaning where there is one (ENOSPC is
// kIoDiskFull). Any other errno e becomes -e: no Windows code is negative,
// so it can never borrow the message of another failure, and the report's
// "I/O error -e" still names the errno.
IoCode IoCodeFromErrno(int error);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_IO_CODE_H_
