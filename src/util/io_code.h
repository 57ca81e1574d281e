// The codes of failed I/O, in the Windows numbering that the report's
// message table reads: each backend maps its system's errors onto these, and
// the report words them. The list lives here, below both, so that the
// failure kinds and the platform name the same codes without either one
// including the other.
#ifndef ACTIONNAME2TXT_UTIL_IO_CODE_H_
#define ACTIONNAME2TXT_UTIL_IO_CODE_H_

#include <cstdint>

namespace a2t {

// Any other code is a Win32 error as the system gave it, or on Linux -errno
// for an errno with no Windows code of the same meaning.
using IoCode = std::int32_t;

inline constexpr IoCode kIoOk = 0;
// Win32's codes of the same numbers (ERROR_FILE_NOT_FOUND and so on).
inline constexpr IoCode kIoFileNotFound = 2;
inline constexpr IoCode kIoPathNotFound = 3;
inline constexpr IoCode kIoTooManyOpenFiles = 4;
inline constexpr IoCode kIoAccessDenied = 5;
inline constexpr IoCode kIoInvalidHandle = 6;
inline constexpr IoCode kIoNotEnoughMemory = 8;
inline constexpr IoCode kIoWriteFault = 29;
inline constexpr IoCode kIoReadFault = 30;
inline constexpr IoCode kIoSharingViolation = 32;
inline constexpr IoCode kIoFileExists = 80;
inline constexpr IoCode kIoInvalidParameter = 87;
inline constexpr IoCode kIoBrokenPipe = 109;
inline constexpr IoCode kIoBusy = 170;
// The text file's own codes, beyond Win32's: the system's "disk full"
// errors read as kIoDiskFull on both systems.
inline constexpr IoCode kIoReadBeyondEnd = 100;
inline constexpr IoCode kIoDiskFull = 101;
inline constexpr IoCode kIoUnknownHandleKind = 105;  // the dump's handle is of no kind told
inline constexpr IoCode kIoInvalidNumericInput = 106;

}  // namespace a2t

#endif  // ACTIONNAME2TXT_UTIL_IO_CODE_H_
