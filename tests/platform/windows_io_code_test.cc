/*
 * Checks how Windows error codes and handles turn into I/O codes, judging the error codes by the
 * message that the report would print for them.
 */
#include "platform/windows_io_code.h"

#include <gtest/gtest.h>

#include "failure/failure.h"

namespace a2t::platform {
namespace {

TEST(IoCodeFromLastError, BothDiskFullCodesReadAsDiskFullAndTheRestAsGiven) {
  const struct {
    DWORD error;
    const char* message;
  } cases[] = {
      {ERROR_DISK_FULL, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, "Disk full"},
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
      {ERROR_INVALID_NAME, "I/O error 123"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InOutErrorMessage(IoCodeFromLastError(c.error)), c.message) << c.error;
  }
}

TEST(HandleKindCode, AHandleThatIsNoFileIsCode105) {
  EXPECT_EQ(HandleKindCode(INVALID_HANDLE_VALUE), kIoUnknownHandleKind);
  // NUL opens for writing without creating a file, so nothing needs cleaning up.
  const HANDLE file = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(HandleKindCode(file), kIoOk);
  CloseHandle(file);
}

}  // namespace
}  // namespace a2t::platform
