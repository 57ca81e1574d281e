// The converter as a user runs it: a process started in a directory of its
// own, judged by the bytes of the dump, both streams and the exit status.
// The same cases run on both systems, except where their services differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/dump_lines.h"
#include "support/program_runner.h"
#include "table/action_table.h"
#include "tools/table_bytes.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace a2t::testing {
namespace {

using tools::AppendU32;
using tools::EncodeFile;
using tools::RecordSpec;

using namespace std::string_literals;

TEST(Conversion, WritesTheDumpAndNothingElse) {
  TempDir dir;
  const auto [input, dump] = Rides(3);
  WriteFile(dir.File(kInput), input);
  const RunResult r = RunProgram(dir.path());
  ExpectSuccess(r);
  EXPECT_EQ(ReadFile(dir.File(kOutput)), dump);
  EXPECT_EQ(ReadFile(dir.File(kInput)), input);
}

TEST(Conversion, ArgumentsChangeNothing) {
  TempDir dir;
  const auto [input, dump] = Rides(2);
  WriteFile(dir.File(kInput), input);
  RunOptions options;
  options.args = {"other.dat", "-o", "x.txt", "--help"};
  ExpectSuccess(RunProgram(dir.path(), options));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), dump);
  EXPECT_FALSE(ReadFile(dir.File("x.txt")));
}

TEST(Conversion, ASecondRunReplacesALongerOlderDump) {
  TempDir dir;
  WriteFile(dir.File(kOutput), std::string(10000, 'o'));
  WriteFile(dir.File(kInput), Rides(1).first);
  ExpectSuccess(RunProgram(dir.path()));
  ExpectSuccess(RunProgram(dir.path()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), RideLine(0));
}

TEST(Conversion, AnEmptyInputGivesAnEmptyDump) {
  for (const std::string& input : {""s, "\0\0\0\0"s}) {
    TempDir dir;
    WriteFile(dir.File(kInput), input);
    WriteFile(dir.File(kOutput), "old");
    ExpectSuccess(RunProgram(dir.path()));
    EXPECT_EQ(ReadFile(dir.File(kOutput)), "");
  }
}

TEST(Conversion, AFailedLoadLeavesAnEarlierDumpAsItWasOrMakesNone) {
  const struct {
    std::optional<std::string> input;  // none: no input file
    const char* kind;
  } cases[] = {
      {std::nullopt, "EFOpenError"},
      {"\xFF\xFF\xFF\xFF", "ERangeError"},
      {"\xFF\xFF\xFF\x7F", "ERangeError"},
  };
  for (const auto& c : cases) {
    for (const std::optional<std::string>& earlier :
         {std::optional<std::string>("earlier dump\r\n"), std::optional<std::string>()}) {
      TempDir dir;
      if (c.input) WriteFile(dir.File(kInput), *c.input);
      if (earlier) WriteFile(dir.File(kOutput), *earlier);
      const RunResult r = RunProgram(dir.path());
      if (c.input) {
        ExpectReport(r, c.kind, "Range check error.");
      } else {
        ExpectReport(r, c.kind, OpenFailureMessage(dir, SystemError::kFileNotFound));
      }
      EXPECT_EQ(ReadFile(dir.File(kOutput)), earlier);
    }
  }
}

TEST(Conversion, AnInputThatIsADirectoryCannotBeOpened) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File(kInput)));
  ExpectReport(RunProgram(dir.path()), "EFOpenError",
               OpenFailureMessage(dir, SystemError::kIsADirectory));
  EXPECT_FALSE(ReadFile(dir.File(kOutput)));
}

#ifdef _WIN32
// Windows admits no other opener while the input is read, and refuses the
// open while another program holds the file.
TEST(Conversion, AnInputHeldOpenElsewhereCannotBeOpened) {
  TempDir dir;
  WriteFile(dir.File(kInput), Rides(1).first);
  const HANDLE held = CreateFileA(dir.File(kInput).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult r = RunProgram(dir.path());
  CloseHandle(held);
  ExpectReport(r, "EFOpenError", OpenFailureMessage(dir, SystemError::kSharingViolation));
  EXPECT_FALSE(ReadFile(dir.File(kOutput)));
}
#else
// Memory is measured on POSIX only; a 32-bit Windows program cannot even
// reserve what these ask for.

// The peak resident memory allowed for a run that reserves `reserved` bytes
// and fills little of them: the allowance, and under AddressSanitizer, which
// commits a shadow byte for every 8 bytes reserved, that shadow too.
long RssBoundKib(double reserved_bytes, double allowance_bytes = 256.0 * 1024 * 1024) {
  const double shadow = ProgramIsSanitized() ? reserved_bytes / 8 : 0;
  return static_cast<long>((allowance_bytes + shadow) / 1024);
}

TEST(Conversion, AHugeCommandLengthAtTheEndOfASmallFileCostsNeitherTimeNorMemory) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper's memory is not the program's";
  TempDir dir;
  RecordSpec huge;
  huge.cmd = u"/";
  huge.cmd_bytes = 0xFFFFFFFF;
  const std::string input = EncodeFile(1, {huge});
  ASSERT_EQ(input.size(), 30u);  // the first code unit of two thousand million
  WriteFile(dir.File(kInput), input);
  const RunResult r = RunProgram(dir.path());
  ExpectSuccess(r);
  EXPECT_EQ(ReadFile(dir.File(kOutput)), DumpLine("0", "0", "[none]", "", "/", "", "", ""));
  // The 4 GiB that CmdBytes asks for are reserved, never committed.
  EXPECT_LT(r.max_rss_kib, RssBoundKib(4.0 * 1024 * 1024 * 1024));
  RecordProperty("max_rss_kib", std::to_string(r.max_rss_kib));
  RecordProperty("seconds", std::to_string(r.seconds));
}

TEST(Conversion, ACountInTheMillionsInAFourByteFileGivesThatManyEmptyLines) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "a million lines take too long under the wrapper";
  TempDir dir;
  std::string input;
  AppendU32(input, 1000000);
  WriteFile(dir.File(kInput), input);
  const RunResult r = RunProgram(dir.path());
  ExpectSuccess(r);
  const std::string line = DumpLine("0", "0", "[none]", "", "", "", "", "");
  const auto dump = ReadFile(dir.File(kOutput));
  ASSERT_TRUE(dump);
  ASSERT_EQ(dump->size(), line.size() * 1000000);
  EXPECT_EQ(dump->substr(0, line.size()), line);
  EXPECT_EQ(dump->substr(dump->size() - line.size()), line);
  // The 80 MB of entries that the count asks for are reserved; the input
  // reaches one of them, so only the first batch of the list is committed.
  EXPECT_LT(r.max_rss_kib, RssBoundKib(1000000.0 * sizeof(a2t::TActionEntry), 32.0 * 1024 * 1024));
}

#endif

TEST(Conversion, AMaximalRecordIsConvertedWhole) {
  TempDir dir;
  RecordSpec r;
  std::string codes;
  for (int i = 0; i < 255; ++i) {
    r.category2.push_back(i - 2);
    codes += (i == 0 ? "common" : i == 1 ? "riding" : std::to_string(i - 2));
    if (i + 1 < 255) codes += ",";
  }
  r.category2[0] = -2;
  r.category2[1] = -1;
  r.name = std::string(255, 'N');
  r.icon = std::string(255, 'I');
  r.desc = "\x01" + std::string(254, 'D');
  r.desc_extension = 'E';
  r.cmd = std::u16string(65535, u'c');
  WriteFile(dir.File(kInput), EncodeFile(2, {r, r}));
  const RunResult result = RunProgram(dir.path());
  ExpectSuccess(result);
  const std::string line = DumpLine("0", "0", "[none]", codes, std::string(65535, 'c'), r.icon,
                                    r.name, std::string(254, 'D') + "E");
  EXPECT_EQ(ReadFile(dir.File(kOutput)), line + line);
  RecordProperty("seconds", std::to_string(result.seconds));
}

// The bundled dumps: the Linux program's, its commands in UTF-8 as a UTF-8
// locale writes them, and the Windows program's in code page 1252, which the
// Windows zips ship.
TEST(Conversion, TheBundledSampleGivesTheBundledDump) {
#ifdef _WIN32
  ASSERT_EQ(GetACP(), 1252u) << "the Windows dump is the one of code page 1252";
  const std::string dump = ReadFile(A2T_SOURCE_DIR "/examples/actionname-e.cp1252.txt").value();
#else
  const std::string dump = SampleDump();
#endif
  TempDir dir;
  WriteFile(dir.File(kInput), SampleInput());
  ExpectSuccess(RunProgram(dir.path()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), dump);
}

// Failures of the dump's file, each with an earlier dump in place where it
// can survive.
TEST(DumpFailure, AnOutputThatIsADirectoryIsAccessDenied) {
  TempDir dir;
  WriteFile(dir.File(kInput), Rides(2).first);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File(kOutput)));
  ExpectReport(RunProgram(dir.path()), "EInOutError", "File access denied.");
}

TEST(DumpFailure, AReadOnlyOutputIsAccessDeniedAndKeepsItsContent) {
  TempDir dir;
  WriteFile(dir.File(kInput), Rides(2).first);
  WriteFile(dir.File(kOutput), "earlier dump\r\n");
  RunOptions options;
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesA(dir.File(kOutput).c_str(), FILE_ATTRIBUTE_READONLY));
  const HANDLE probe = CreateFileA(dir.File(kOutput).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this system lets the read-only file be written (Wine run as root does)";
  }
#else
  if (!CanRunUnprivileged()) GTEST_SKIP() << "no user without root's rights can run the program";
  ASSERT_EQ(chmod(dir.File(kOutput).c_str(), 0444), 0);
  options.as_unprivileged_user = true;
#endif
  ExpectReport(RunProgram(dir.path(), options), "EInOutError", "File access denied.");
  EXPECT_EQ(ReadFile(dir.File(kOutput)), "earlier dump\r\n");
}

#ifndef _WIN32
// Every read of /proc/self/mem at its start fails (EIO): the input ends there,
// as at a read that meets the end, and the run ends in an empty dump.
TEST(Conversion, AnInputWhoseReadsFailIsAnEmptyTable) {
  TempDir dir;
  ASSERT_EQ(symlink("/proc/self/mem", dir.File(kInput).c_str()), 0);
  RunOptions options;
  options.program = "/usr/bin/timeout";
  options.args = {"60", ConverterPath()};
  ExpectSuccess(RunProgram(dir.path(), options));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), "");
}

// Whether process pid, a child not yet collected, has ended.
bool HasEnded(int pid) {
  siginfo_t ended{};  // left for the runner to collect
  return waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         ended.si_pid != 0;
}

// A FIFO as the input with no writer: the run waits in its open, as any
// reader of a FIFO does (the kernel shows it in wait_for_partner), and then
// converts what the writer sends.
TEST(Conversion, AFifoInputWaitsForAWriterAndConvertsWhatItSends) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File(kInput).c_str(), 0644), 0);
  const std::string input = Rides(3).first;
  bool waited = false;
  RunOptions options;
  options.while_running = [&](int pid) {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (int polls = 0; !waited && polls < 30000 && !HasEnded(pid); ++polls) {
      waited = ReadFile(wchan) == "wait_for_partner";
      if (!waited) usleep(1000);
    }
    const int fd = open(dir.File(kInput).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;  // the run has given up its end already
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
  };
  const RunResult r = RunProgram(dir.path(), options);
  EXPECT_TRUE(waited) << "the run was never seen waiting for a writer";
  ExpectSuccess(r);
  EXPECT_EQ(ReadFile(dir.File(kOutput)), Rides(3).second);
}

// Devices and file-size limits of POSIX systems.
TEST(DumpFailure, AFullDeviceIsDiskFull) {
  TempDir dir;
  for (int lines : {1, 30}) {  // the failing write is the close's, or a block's
    WriteFile(dir.File(kInput), Rides(lines).first);
    unlink(dir.File(kOutput).c_str());
    ASSERT_EQ(symlink("/dev/full", dir.File(kOutput).c_str()), 0);
    ExpectReport(RunProgram(dir.path()), "EInOutError", "Disk full.");
  }
}

// A limit that falls inside a block lets the system take part of that block
// and refuse the rest: the part is cut off again.
TEST(DumpFailure, AFileSizeLimitCutsTheDumpAtAWholeBlock) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper's own files would meet the limit";
  TempDir dir;
  const auto [input, dump] = Rides(40);
  ASSERT_GT(dump.size(), 4097u + 128);
  WriteFile(dir.File(kInput), input);
  for (std::uint64_t limit : {0, 1, 127, 128, 129, 896, 1000, 4097}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    RunOptions options;
    options.file_size_limit = limit;
    const RunResult r = RunProgram(dir.path(), options);
    ExpectReport(r, "EInOutError", "Disk full.");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(ReadFile(dir.File(kOutput)), dump.substr(0, limit / 128 * 128));
  }
}

// Two runs that would write one dump at once: the first is stopped in the
// middle of its writes, and a second run on another input refuses, as a
// sharing violation does on Windows, and leaves the first run's dump alone.
TEST(DumpFailure, ASecondWriterOfTheSameDumpIsRefused) {
  TempDir dir;
  const auto [input, dump] = Rides(100000);
  WriteFile(dir.File(kInput), input);
  std::optional<std::string> held, after_second;
  RunOptions first;
  first.while_running = [&](int pid) {
    struct stat st {};
    while (stat(dir.File(kOutput).c_str(), &st) != 0 || st.st_size == 0) {
      siginfo_t ended{};  // left for the runner to collect
      if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          ended.si_pid != 0) {
        return;
      }
      usleep(100);
    }
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    held = ReadFile(dir.File(kOutput));
    WriteFile(dir.File(kInput), Rides(2).first);
    const RunResult second = RunProgram(dir.path());
    after_second = ReadFile(dir.File(kOutput));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ExpectReport(second, "EInOutError", "I/O error 32.");
  };
  const RunResult r = RunProgram(dir.path(), first);
  ExpectSuccess(r);
  ASSERT_TRUE(held) << "the first run was not seen writing";
  ASSERT_LT(held->size(), dump.size()) << "the first run had finished its writes";
  EXPECT_EQ(after_second, held);
  EXPECT_EQ(ReadFile(dir.File(kOutput)), dump);
}

#endif

}  // namespace
}  // namespace a2t::testing
