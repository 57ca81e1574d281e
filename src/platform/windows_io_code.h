// Win32 error codes in the program's I/O codes, and the check of the dump's
// handle kind.
#ifndef ACTIONNAME2TXT_PLATFORM_WINDOWS_IO_CODE_H_
#define ACTIONNAME2TXT_PLATFORM_WINDOWS_IO_CODE_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/env.h"

namespace a2t::platform {

// ERROR_DISK_FULL (112) and ERROR_HANDLE_DISK_FULL (39) read as
// kIoDiskFull, as the Linux backend's ENOSPC does; every other code is used
// as the system gave it.
IoCode IoCodeFromLastError(DWORD error);

// kIoOk where the system can tell what kind of file handle is (a disk file,
// a character device, a pipe), else kIoUnknownHandleKind.
IoCode HandleKindCode(HANDLE handle);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_WINDOWS_IO_CODE_H_
