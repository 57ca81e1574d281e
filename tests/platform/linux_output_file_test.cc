#include "platform/linux_output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "support/program_runner.h"

namespace a2t::platform {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;
using testing::WriteWholeFile;

TEST(LockAndEmpty, EmptiesAFileThatNoOtherWriterHolds) {
  TempDir dir;
  WriteWholeFile(dir.File("dump"), "earlier dump\r\n");
  const int fd = open(dir.File("dump").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(LockAndEmpty(fd), kIoOk);
  EXPECT_EQ(ReadWholeFile(dir.File("dump")), "");
  close(fd);
}

TEST(LockAndEmpty, ASecondWriterIsASharingViolationAndTheFileStaysAsItWas) {
  TempDir dir;
  WriteWholeFile(dir.File("dump"), "the first writer's\r\n");
  const int first = open(dir.File("dump").c_str(), O_WRONLY);
  const int second = open(dir.File("dump").c_str(), O_WRONLY);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(LockAndEmpty(second), kIoSharingViolation);
  EXPECT_EQ(ReadWholeFile(dir.File("dump")), "the first writer's\r\n");
  close(first);
  EXPECT_EQ(LockAndEmpty(second), kIoOk) << "the lock goes with the first writer's descriptor";
  close(second);
}

// Another holder's lock on a device or a pipe is no second run's dump: every
// writer to /dev/null, or to one shared pipe, would refuse all the others.
TEST(LockAndEmpty, ADeviceOrAPipeIsWrittenWhateverLockAnotherHoldsOnIt) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  struct Case {
    const char* name;
    int held;  // locked by "another" holder
    int dump;
  };
  const int null_held = open("/dev/null", O_RDONLY);
  const int null_dump = open("/dev/null", O_WRONLY);
  ASSERT_GE(null_held, 0);
  ASSERT_GE(null_dump, 0);
  const Case cases[] = {
      {"/dev/null", null_held, null_dump},
      {"a pipe", pipe_ends[0], pipe_ends[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared, so that other processes that lock it meanwhile are not refused.
    ASSERT_EQ(flock(c.held, LOCK_SH), 0);
    EXPECT_EQ(LockAndEmpty(c.dump), kIoOk);
  }
  for (const int fd : {null_held, null_dump, pipe_ends[0], pipe_ends[1]}) close(fd);
}

TEST(LockAndEmpty, ADescriptorWhoseKindCannotBeToldIsCode105) {
  TempDir dir;
  const int fd = open(dir.File("dump").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  close(fd);  // fstat of a closed descriptor fails
  EXPECT_EQ(LockAndEmpty(fd), kIoUnknownHandleKind);
}

}  // namespace
}  // namespace a2t::platform
