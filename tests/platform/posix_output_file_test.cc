/*
 * Checks that LockAndEmpty empties a file only once it holds the lock, and which code it returns
 * otherwise. Each test opens real descriptors in a temporary folder and reads the file back by
 * name to see what became of it.
 */
#include "platform/posix_output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "support/program_runner.h"

namespace a2t::platform {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(LockAndEmpty, EmptiesAFileThatNoOtherWriterHolds) {
  TempDir dir;
  WriteFile(dir.File("dump"), "earlier dump\r\n");
  const int fd = open(dir.File("dump").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(LockAndEmpty(fd), kIoOk);
  EXPECT_EQ(ReadFile(dir.File("dump")), "");
  close(fd);
}

TEST(LockAndEmpty, ASecondWriterIsASharingViolationAndTheFileStaysAsItWas) {
  TempDir dir;
  WriteFile(dir.File("dump"), "the first writer's\r\n");
  const int first = open(dir.File("dump").c_str(), O_WRONLY);
  const int second = open(dir.File("dump").c_str(), O_WRONLY);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  // The lock belongs to the open file description, so two separate opens conflict even within one
  // process. A dup of the first descriptor would share its lock and show no conflict.
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(LockAndEmpty(second), kIoSharingViolation);
  EXPECT_EQ(ReadFile(dir.File("dump")), "the first writer's\r\n");
  close(first);
  EXPECT_EQ(LockAndEmpty(second), kIoOk) << "the lock goes with the first writer's descriptor";
  close(second);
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
