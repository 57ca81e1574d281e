#include "platform/posix_io_code.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "failure/failure.h"

namespace a2t::platform {
namespace {

// Each errno that means one of the failures that the report names reads as
// that failure; every other one reads as a plain "I/O error N" and never
// borrows a named failure's words. No Windows code is negative, so an errno
// without a Windows counterpart cannot read as another failure either.
TEST(IoCodeFromErrno, EveryErrnoReadsAsAFailureOfTheSameMeaning) {
  const std::map<int, std::string> named = {
      {ENOENT, "File not found"},
      {ENOTDIR, "Invalid filename"},
      {ENAMETOOLONG, "Invalid filename"},
      {ELOOP, "Invalid filename"},
      {EMFILE, "Too many open files"},
      {ENFILE, "Too many open files"},
      {EACCES, "File access denied"},
      {EPERM, "File access denied"},
      {EROFS, "File access denied"},
      {EISDIR, "File access denied"},
      {ETXTBSY, "File access denied"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {EFBIG, "Disk full"},
  };
  const std::string generic = "I/O error ";
  for (int error = 1; error < 200; ++error) {
    const std::string message = InOutErrorMessage(IoCodeFromErrno(error));
    const auto it = named.find(error);
    if (it != named.end()) {
      EXPECT_EQ(message, it->second) << "errno " << error;
    } else {
      EXPECT_EQ(message.compare(0, generic.size(), generic), 0)
          << "errno " << error << " reads as \"" << message << "\"";
    }
  }
  EXPECT_EQ(InOutErrorMessage(IoCodeFromErrno(EAGAIN)), "I/O error -" + std::to_string(EAGAIN));
}

}  // namespace
}  // namespace a2t::platform
