// The failure report end to end, where the system makes it hard to give:
// memory that runs short from the very start, a module without /proc, a
// program file deleted while it runs. POSIX services, POSIX tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "e2e/address_space_scan.h"
#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "e2e/test_locales.h"
#include "support/program_runner.h"

namespace a2t::testing {
namespace {

TEST(ShortOfMemory, EveryRunEndsInTheDumpOrTheReport) {
  if (ScanCannotRun()) GTEST_SKIP() << kScanSkipped;
  ScanAddressSpaceLimits(WithLimit(RunOptions{}), SampleDump());
}

// Loading a locale takes memory, and glibc reports a locale file that it
// could not map as one that is missing. Named in LC_ALL or in LANG, a GB18030
// locale gives the GB18030 dump or the report, never the dump in UTF-8.
TEST(ShortOfMemory, TheLocalesCharacterSetIsNeverSwappedForAnother) {
  if (ScanCannotRun()) GTEST_SKIP() << kScanSkipped;
  for (const char* variable : {"LC_ALL", "LANG"}) {
    SCOPED_TRACE(variable);
    const auto options = TestLocales::Options("zh_CN", "GB18030", variable);
    if (!options) GTEST_SKIP() << "localedef could not build zh_CN.GB18030 (is it installed?)";
    TempDir dir;
    WriteFile(dir.File(kInput), SampleInput());
    ExpectSuccess(RunProgram(dir.path(), *options));
    const std::string dump = ReadFile(dir.File(kOutput)).value();
    ASSERT_NE(dump, SampleDump()) << "the sample's commands are all ASCII";
    ScanAddressSpaceLimits(WithLimit(*options), dump);
  }
}

// A locale that is not installed leaves the C locale, UTF-8, as before.
TEST(Locale, ThatIsNotInstalledWritesUtf8) {
  TempDir dir;
  WriteFile(dir.File(kInput), SampleInput());
  RunOptions options;
  options.environment = {"LC_ALL=xx_XX.A2T-NO-SUCH-SET"};
  ExpectSuccess(RunProgram(dir.path(), options));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), SampleDump());
}

// Started in a directory that has since been deleted, the program cannot ask
// the system for its current directory's path; the report names the path
// that the directory had.
TEST(OpenFailure, InADeletedDirectoryNamesThePathThatItHad) {
  if (ProgramIsSanitized() || ProgramRunsWrapped()) {
    GTEST_SKIP() << "the sanitizer or the wrapper reads /proc itself";
  }
  TempDir dir;
  const std::string gone = dir.File("gone");
  ASSERT_TRUE(std::filesystem::create_directory(gone));
  RunOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "cd \"$0\" && rmdir \"$0\" && exec \"$1\"", gone, ConverterPath()};
  ExpectReport(RunProgram(dir.path(), options), "EFOpenError",
               "Cannot open file \"" + FullPathName(gone + "/" + kInput) + "\". " +
                   SystemErrorText(SystemError::kFileNotFound) + ".");
}

// The report names the program's own file, without its directory, however
// the system has come to see that file since the program started.
TEST(ModuleName, IsThereWithoutProc) {
  if (ProgramIsSanitized() || ProgramRunsWrapped()) {
    GTEST_SKIP() << "the sanitizer or the wrapper reads /proc itself";
  }
  TempDir dir;
  RunOptions options;
  options.program = "/usr/bin/unshare";
  options.args = {"-m", "--", "/bin/sh", "-c", "umount -l /proc && exec \"$0\"", ConverterPath()};
  const RunResult r = RunProgram(dir.path(), options);
  if (r.err.find("Exception") != 0) GTEST_SKIP() << "cannot unmount /proc here: " << r.err;
  ExpectReport(r, "EFOpenError", OpenFailureMessage(dir, SystemError::kFileNotFound));
}

// Started from an open descriptor (fexecve), the program is recorded as
// /dev/fd/N; the report names its file all the same, from /proc, and where
// /proc is not there, by the name that it was started under (argv[0]).
TEST(ModuleName, IsTheProgramsFileWhenStartedFromADescriptor) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper, not the program, is the process";
  TempDir dir;
  RunOptions options;
  options.program = A2T_EXEC_FROM_DESCRIPTOR_PATH;
  options.args = {ConverterPath(), "started-as"};
  ExpectReport(RunProgram(dir.path(), options), "EFOpenError",
               OpenFailureMessage(dir, SystemError::kFileNotFound));
  if (ProgramIsSanitized()) return;  // the sanitizer reads /proc itself
  options.program = "/usr/bin/unshare";
  options.args = {"-m",
                  "--",
                  "/bin/sh",
                  "-c",
                  "umount -l /proc && exec \"$0\" \"$1\" started-as",
                  A2T_EXEC_FROM_DESCRIPTOR_PATH,
                  ConverterPath()};
  const RunResult r = RunProgram(dir.path(), options);
  if (r.err.find("Exception") != 0) GTEST_SKIP() << "cannot unmount /proc here: " << r.err;
  ExpectReport(r, "EFOpenError", OpenFailureMessage(dir, SystemError::kFileNotFound), "started-as");
}

// The input is a FIFO: the program waits in its open until the test has
// deleted the program's file, then reads a count that fails the load.
TEST(ModuleName, StaysTheSameAfterTheProgramIsDeleted) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper, not the program, is the process";
  TempDir dir;
  TempDir bin;
  RunOptions options;
  options.program = bin.File("a2t-copy");
  WriteFile(options.program, ReadFile(ConverterPath()).value());
  ASSERT_EQ(chmod(options.program.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File(kInput).c_str(), 0644), 0);
  std::thread feeder([&] {
    // Until the program opens its end, opening this one fails with ENXIO.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
      fd = open(dir.File(kInput).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(unlink(options.program.c_str()), 0);
    if (fd < 0) return;
    EXPECT_EQ(write(fd, "\xFF\xFF\xFF\xFF", 4), 4);
    close(fd);
  });
  const RunResult r = RunProgram(dir.path(), options);
  feeder.join();
  ExpectReport(r, "ERangeError", "Range check error.", "a2t-copy");
}

}  // namespace
}  // namespace a2t::testing
