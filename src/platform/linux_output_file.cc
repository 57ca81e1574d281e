#include "platform/linux_output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <memory>

#include "platform/posix_io_code.h"

namespace a2t::platform {
namespace {

class LinuxOutputFile final : public OutputFile {
 public:
  explicit LinuxOutputFile(int fd) : fd_(fd) {}
  ~LinuxOutputFile() override {
    if (fd_ >= 0) close(fd_);
  }

  // The system may take part of a write and refuse the rest (a file-size
  // limit, a disk that fills): the part is cut off again, so that the file
  // keeps only whole writes.
  IoCode Write(const void* src, std::size_t n) override {
    const off_t start = size_;
    const auto* p = static_cast<const char*>(src);
    while (n > 0) {
      const ssize_t put = write(fd_, p, std::min(n, kMaxTransfer));
      if (put < 0) {
        if (errno == EINTR) continue;
        const IoCode code = IoCodeFromErrno(errno);
        if (size_ != start) CutBackTo(start);
        return code;
      }
      p += put;
      n -= static_cast<std::size_t>(put);
      size_ += put;
    }
    return kIoOk;
  }

  IoCode Close() override {
    assert(fd_ >= 0);
    const int fd = fd_;
    fd_ = -1;
    // After close() the descriptor is gone whatever it returns; EINTR is not
    // retried, since the number may already belong to another file.
    if (close(fd) != 0 && errno != EINTR) return IoCodeFromErrno(errno);
    return kIoOk;
  }

 private:
  // Should the cut fail too, the write's own failure is still the one
  // reported.
  void CutBackTo(off_t length) {
    if (ftruncate(fd_, length) == 0 && lseek(fd_, length, SEEK_SET) == length) size_ = length;
  }

  int fd_;          // -1 once closed
  off_t size_ = 0;  // bytes written since the file was created empty
};

}  // namespace

IoCode LockAndEmpty(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return kIoUnknownHandleKind;
  // A device or a pipe has no content that a second run could empty, and
  // every program that writes to it would share its lock (/dev/null).
  if (!S_ISREG(st.st_mode)) return kIoOk;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return kIoSharingViolation;
    if (errno != EINTR) break;
  }
  if (ftruncate(fd, 0) != 0) return IoCodeFromErrno(errno);
  return kIoOk;
}

OpenedOutput CreateOutputFile(const char* name) {
  OpenedOutput result;
  const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    result.code = IoCodeFromErrno(errno);
    return result;
  }
  result.code = LockAndEmpty(fd);
  if (result.code != kIoOk) {
    close(fd);
    return result;
  }
  result.file = std::make_unique<LinuxOutputFile>(fd);
  return result;
}

}  // namespace a2t::platform
