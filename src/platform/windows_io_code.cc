#include "platform/windows_io_code.h"

namespace a2t::platform {

IoCode IoCodeFromLastError(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return 101;
  return static_cast<IoCode>(error);
}

IoCode HandleKindCode(HANDLE handle) {
  if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return kIoUnknownHandleKind;
  }
  return kIoOk;
}

}  // namespace a2t::platform
