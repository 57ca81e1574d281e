// errno values in the program's Windows-numbered I/O codes, and the size of
// one transfer.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_IO_CODE_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_IO_CODE_H_

#include <cstddef>

#include "platform/env.h"

namespace a2t::platform {

// One read or write asks for at most this much; Linux caps a call below 2 GiB.
inline constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The Windows code of the same meaning where there is one (ENOSPC is 101,
// "disk full"). Any other errno e becomes -e: no Windows code is negative,
// so it can never borrow the message of another failure, and the report's
// "I/O error -e" still names the errno.
IoCode IoCodeFromErrno(int error);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_IO_CODE_H_
