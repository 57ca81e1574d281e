/*
 * Turns Win32 errors into the program's I/O codes by a plain cast, with the two disk-full codes
 * folded into one, and tests whether a handle's kind can be told.
 */
#include "platform/windows_io_code.h"

namespace a2t::platform {

// The codes that pass through unchanged are Win32's own.
static_assert(kIoFileNotFound == ERROR_FILE_NOT_FOUND && kIoPathNotFound == ERROR_PATH_NOT_FOUND &&
              kIoTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES &&
              kIoAccessDenied == ERROR_ACCESS_DENIED && kIoInvalidHandle == ERROR_INVALID_HANDLE &&
              kIoNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY && kIoWriteFault == ERROR_WRITE_FAULT &&
              kIoReadFault == ERROR_READ_FAULT && kIoSharingViolation == ERROR_SHARING_VIOLATION &&
              kIoFileExists == ERROR_FILE_EXISTS &&
              kIoInvalidParameter == ERROR_INVALID_PARAMETER &&
              kIoBrokenPipe == ERROR_BROKEN_PIPE && kIoBusy == ERROR_BUSY);

IoCode IoCodeFromLastError(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return kIoDiskFull;
  return static_cast<IoCode>(error);
}

IoCode HandleKindCode(HANDLE handle) {
  // FILE_TYPE_UNKNOWN is both a valid answer and the sign of a failure; only the last error, read
  // before another call can change it, tells them apart.
  if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return kIoUnknownHandleKind;
  }
  return kIoOk;
}

}  // namespace a2t::platform
