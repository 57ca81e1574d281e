#include "platform/posix_io_code.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "failure/failure.h"

namespace a2t::platform {
namespace {

TEST(IoCodeFromErrno, MapsErrnoOntoTheCodesOfTheSameMeaning) {
  const struct {
    int error;
    IoCode code;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5},    {EROFS, 5},        {EISDIR, 5},  {ETXTBSY, 5}, {EBADF, 6},
      {EIO, 29},   {ENOSPC, 101}, {EDQUOT, 101},     {EFBIG, 101}, {EPIPE, 109},
  };
  for (const auto& c : cases) EXPECT_EQ(IoCodeFromErrno(c.error), c.code) << c.error;
}

TEST(IoCodeFromErrno, NoOtherErrnoBorrowsTheMessageOfANamedFailure) {
  const std::string generic = "I/O error ";
  for (int error = 1; error < 200; ++error) {
    const IoCode code = IoCodeFromErrno(error);
    const std::string message = InOutErrorMessage(code);
    const bool named = message.compare(0, generic.size(), generic) != 0;
    if (!named) continue;
    const bool allowed = error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ||
                         error == ELOOP || error == EMFILE || error == ENFILE || error == EACCES ||
                         error == EPERM || error == EROFS || error == EISDIR || error == ETXTBSY ||
                         error == ENOSPC || error == EDQUOT || error == EFBIG;
    EXPECT_TRUE(allowed) << "errno " << error << " reads as \"" << message << "\"";
  }
  EXPECT_EQ(InOutErrorMessage(IoCodeFromErrno(EAGAIN)), "I/O error -" + std::to_string(EAGAIN));
}

}  // namespace
}  // namespace a2t::platform
