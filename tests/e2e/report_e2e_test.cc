// The failure report end to end, where the system makes it hard to give:
// memory that runs short from the very start, a module without /proc, a
// program file deleted while it runs. POSIX services, POSIX tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "e2e/test_locales.h"
#include "support/program_runner.h"

namespace a2t::testing {
namespace {

// Runs the program on the bundled sample under every address-space limit
// from the one at which the system first loads it up to past the one at which
// the conversion succeeds: each run ends in `dump` or in the out-of-memory
// report, never by a signal, and never in a dump of other bytes.
void ScanAddressSpaceLimits(const RunOptions& base, const std::string& dump) {
  TempDir dir;
  WriteFile(dir.File(kInput), SampleInput());
  constexpr std::uint64_t kStep = 8 * 1024;
  constexpr std::uint64_t kPastFirstSuccess = 64 * kStep;  // limits above it are tried too
  bool loaded = false;
  std::optional<std::uint64_t> first_success;
  int reports = 0;
  for (std::uint64_t limit = 1024 * 1024;
       !first_success || limit <= *first_success + kPastFirstSuccess; limit += kStep) {
    ASSERT_LT(limit, std::uint64_t{256} << 20)
        << "no limit below 256 MiB let the conversion succeed";
    SCOPED_TRACE("address-space limit " + std::to_string(limit / 1024) + " KiB");
    WriteFile(dir.File(kOutput), "earlier dump\r\n");
    RunOptions options = base;
    options.address_space_limit = limit;
    const RunResult r = RunProgram(dir.path(), options);
    // Below some limit the system's loader gives up before the program runs.
    if (!loaded && r.status == 127 && r.err.find("Exception") == std::string::npos) continue;
    loaded = true;
    ASSERT_EQ(r.signal, 0) << r.err;
    if (r.status == 0) {
      ExpectSuccess(r);
      ASSERT_EQ(ReadFile(dir.File(kOutput)), dump);
      if (!first_success) first_success = limit;
      continue;
    }
    ++reports;
    ExpectReport(r, "EOutOfMemory", "Out of memory.");
    const std::string output = ReadFile(dir.File(kOutput)).value_or("<none>");
    if (output != "earlier dump\r\n") {
      EXPECT_EQ(output.size() % 128, 0u);
      EXPECT_EQ(output, dump.substr(0, output.size()));
    }
  }
  EXPECT_GT(reports, 0) << "no limit was tight enough to fail the run";
  ::testing::Test::RecordProperty("first_success_kib", std::to_string(*first_success / 1024));
}

bool ScanCannotRun() { return ProgramIsSanitized() || ProgramRunsWrapped(); }
constexpr char kScanSkipped[] =
    "the sanitizer or the wrapper needs more address space than the program";

TEST(ShortOfMemory, EveryRunEndsInTheDumpOrTheReport) {
  if (ScanCannotRun()) GTEST_SKIP() << kScanSkipped;
  ScanAddressSpaceLimits(RunOptions{}, SampleDump());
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
    ScanAddressSpaceLimits(*options, dump);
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
// /proc is not there, by the name that it was started under (argv[0]), or,
// started with no arguments at all, by the name that it was built with.
TEST(ModuleName, IsTheProgramsFileWhenStartedFromADescriptor) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper, not the program, is the process";
  const struct {
    const char* name;
    std::vector<std::string> argv0;  // none: no arguments at all
    const char* without_proc;        // the module that the report names without /proc
  } cases[] = {
      {"argv[0] given", {"started-as"}, "started-as"},
      {"no arguments at all", {}, kConverterModule},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunOptions options;
    options.program = A2T_EXEC_FROM_DESCRIPTOR_PATH;
    options.args = {ConverterPath()};
    options.args.insert(options.args.end(), c.argv0.begin(), c.argv0.end());
    ExpectReport(RunProgram(dir.path(), options), "EFOpenError",
                 OpenFailureMessage(dir, SystemError::kFileNotFound));
    if (ProgramIsSanitized()) continue;  // the sanitizer reads /proc itself
    options.program = "/usr/bin/unshare";
    options.args = {"-m",
                    "--",
                    "/bin/sh",
                    "-c",
                    "umount -l /proc && exec \"$@\"",
                    "sh",
                    A2T_EXEC_FROM_DESCRIPTOR_PATH,
                    ConverterPath()};
    options.args.insert(options.args.end(), c.argv0.begin(), c.argv0.end());
    const RunResult r = RunProgram(dir.path(), options);
    if (r.err.find("Exception") != 0) GTEST_SKIP() << "cannot unmount /proc here: " << r.err;
    ExpectReport(r, "EFOpenError", OpenFailureMessage(dir, SystemError::kFileNotFound),
                 c.without_proc);
  }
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
