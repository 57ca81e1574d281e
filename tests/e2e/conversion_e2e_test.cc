// The converter as a user runs it: a process started in a directory of its
// own, judged by the bytes of the dump, both streams and the exit status.
// The same cases run on both systems, except where their services differ.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/converter_files.h"
#include "e2e/raise_site.h"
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
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace a2t::testing {
namespace {

using tools::AppendU32;
using tools::EncodeFile;
using tools::Field;
using tools::RecordSpec;

using namespace std::string_literals;

TEST(Conversion, WritesTheDumpAndNothingElse) {
  TempDir dir;
  const auto [input, dump] = Rides(3);
  WriteWholeFile(dir.File(kInput), input);
  const RunResult r = RunProcess(dir.path());
  ExpectSuccess(r);
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
  EXPECT_EQ(ReadWholeFile(dir.File(kInput)), input);
}

TEST(Conversion, ArgumentsChangeNothing) {
  TempDir dir;
  const auto [input, dump] = Rides(2);
  WriteWholeFile(dir.File(kInput), input);
  RunOptions options;
  options.args = {"other.dat", "-o", "x.txt", "--help"};
  ExpectSuccess(RunProcess(dir.path(), options));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
  EXPECT_FALSE(ReadWholeFile(dir.File("x.txt")));
}

TEST(Conversion, ASecondRunReplacesALongerOlderDump) {
  TempDir dir;
  WriteWholeFile(dir.File(kOutput), std::string(10000, 'o'));
  WriteWholeFile(dir.File(kInput), Rides(1).first);
  ExpectSuccess(RunProcess(dir.path()));
  ExpectSuccess(RunProcess(dir.path()));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), RideLine(0));
}

TEST(Conversion, AnEmptyInputGivesAnEmptyDump) {
  for (const std::string& input : {""s, "\0\0\0\0"s}) {
    TempDir dir;
    WriteWholeFile(dir.File(kInput), input);
    WriteWholeFile(dir.File(kOutput), "old");
    ExpectSuccess(RunProcess(dir.path()));
    EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), "");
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
      if (c.input) WriteWholeFile(dir.File(kInput), *c.input);
      if (earlier) WriteWholeFile(dir.File(kOutput), *earlier);
      const RunResult r = RunProcess(dir.path());
      if (c.input) {
        ExpectReport(r, c.kind, "Range check error.");
      } else {
        ExpectReport(r, c.kind, OpenFailureMessage(dir, SystemError::kFileNotFound));
      }
      EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), earlier);
    }
  }
}

TEST(Conversion, AnInputThatIsADirectoryCannotBeOpened) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File(kInput)));
  ExpectReport(RunProcess(dir.path()), "EFOpenError",
               OpenFailureMessage(dir, SystemError::kIsADirectory));
  EXPECT_FALSE(ReadWholeFile(dir.File(kOutput)));
}

#ifdef _WIN32
// Windows admits no other opener while the input is read, and refuses the
// open while another program holds the file.
TEST(Conversion, AnInputHeldOpenElsewhereCannotBeOpened) {
  TempDir dir;
  WriteWholeFile(dir.File(kInput), Rides(1).first);
  const HANDLE held = CreateFileA(dir.File(kInput).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult r = RunProcess(dir.path());
  CloseHandle(held);
  ExpectReport(r, "EFOpenError", OpenFailureMessage(dir, SystemError::kSharingViolation));
  EXPECT_FALSE(ReadWholeFile(dir.File(kOutput)));
}
#else
// Memory is measured on Linux only; a 32-bit Windows program cannot even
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
  // The first code unit of two thousand million.
  const std::string input = EncodeFile(1, {huge}, {.field = Field::kCmd, .into = 2});
  WriteWholeFile(dir.File(kInput), input);
  const RunResult r = RunProcess(dir.path());
  ExpectSuccess(r);
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), DumpLine({.cmd = "/"}));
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
  WriteWholeFile(dir.File(kInput), input);
  const RunResult r = RunProcess(dir.path());
  ExpectSuccess(r);
  const std::string line = DumpLine({});
  const auto dump = ReadWholeFile(dir.File(kOutput));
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
  WriteWholeFile(dir.File(kInput), EncodeFile(2, {r, r}));
  const RunResult result = RunProcess(dir.path());
  ExpectSuccess(result);
  const std::string line = DumpLine({.category2 = codes,
                                     .cmd = std::string(65535, 'c'),
                                     .icon = r.icon,
                                     .name = r.name,
                                     .desc = std::string(254, 'D') + "E"});
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), line + line);
  RecordProperty("seconds", std::to_string(result.seconds));
}

// After a first large request, the entry list, the texts of the records
// fill more than one of the blocks that the table's memory shares out.
TEST(Conversion, TextsThatFillSeveralSharedBlocksAreAllConverted) {
  TempDir dir;
  std::vector<RecordSpec> records;
  std::string dump;
  for (int i = 0; i < 3000; ++i) {
    RecordSpec r;
    r.id = i;
    // Each text names its record and item, so that a text out of place shows.
    const auto text = [i](char item) {
      std::string t = item + std::to_string(i);
      return t + std::string(255 - t.size(), item);
    };
    r.name = text('n');
    r.icon = text('i');
    r.desc = text('d');
    records.push_back(r);
    dump += DumpLine({.id = std::to_string(i), .icon = r.icon, .name = r.name, .desc = r.desc});
  }
  WriteWholeFile(dir.File(kInput), EncodeFile(3000, records));
  ExpectSuccess(RunProcess(dir.path()));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
}

// The bundled dumps: the Linux program's, its commands in UTF-8 as a UTF-8
// locale writes them, and the Windows program's in code page 1252, which the
// Windows zips ship.
TEST(Conversion, TheBundledSampleGivesTheBundledDump) {
#ifdef _WIN32
  ASSERT_EQ(GetACP(), 1252u) << "the Windows dump is the one of code page 1252";
  const std::string dump =
      ReadWholeFile(A2T_SOURCE_DIR "/examples/actionname-e.cp1252.txt").value();
#else
  const std::string dump = SampleDump();
#endif
  TempDir dir;
  WriteWholeFile(dir.File(kInput), SampleInput());
  ExpectSuccess(RunProcess(dir.path()));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
}

// Failures of the dump's file, each with an earlier dump in place where it
// can survive.
TEST(DumpFailure, AnOutputThatIsADirectoryIsAccessDenied) {
  TempDir dir;
  WriteWholeFile(dir.File(kInput), Rides(2).first);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File(kOutput)));
  ExpectReport(RunProcess(dir.path()), "EInOutError", "File access denied.");
}

TEST(DumpFailure, AReadOnlyOutputIsAccessDeniedAndKeepsItsContent) {
  TempDir dir;
  WriteWholeFile(dir.File(kInput), Rides(2).first);
  WriteWholeFile(dir.File(kOutput), "earlier dump\r\n");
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
  ExpectReport(RunProcess(dir.path(), options), "EInOutError", "File access denied.");
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), "earlier dump\r\n");
}

// Every kind of failure that a run can meet, each where it is raised: the
// report's place is the call that raised it, by the program's own symbol
// table and code.
TEST(FailurePlace, IsTheCallThatRaisedTheFailureInsideTheFunctionThatMadeIt) {
  if (!CanReadSymbols(ConverterPath())) GTEST_SKIP() << "the program's symbols cannot be read";
  const std::string input = Rides(30).first;
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make_files;
    RunOptions options;
    const char* kind;
    const char* raiser;
  };
  const auto with_input = [](std::string bytes) {
    return [bytes](const TempDir& dir) { WriteWholeFile(dir.File(kInput), bytes); };
  };
  // A list whose size in bytes is the count in the input: the arena asks the
  // system for a block of its own.
  const auto list_of = [](std::uint32_t bytes) {
    std::string count;
    AppendU32(count, bytes / sizeof(TActionEntry));
    return count;
  };
  std::vector<Case> cases = {
      {"a missing input", [](const TempDir&) {}, {}, "EFOpenError", "RaiseFOpenError"},
      {"a negative count", with_input("\xFF\xFF\xFF\xFF"), {}, "ERangeError", "RaiseRangeError"},
      {"a list past 2 GiB", with_input("\xFF\xFF\xFF\x7F"), {}, "ERangeError", "RaiseRangeError"},
      {"a dump that cannot be opened",
       [input](const TempDir& dir) {
         WriteWholeFile(dir.File(kInput), input);
         ASSERT_TRUE(std::filesystem::create_directory(dir.File(kOutput)));
       },
       {},
       "EInOutError",
       "RaiseInOutError"},
  };
#ifdef _WIN32
  // A 32-bit process has no room for a list of nearly 2 GiB.
  if (sizeof(void*) == 4) {
    cases.push_back({"the arena's block",
                     with_input(list_of(INT32_MAX)),
                     {},
                     "EOutOfMemory",
                     "RaiseOutOfMemory"});
  }
#else
  const auto with_dump_on_full_device = [](std::string bytes) {
    return [bytes](const TempDir& dir) {
      WriteWholeFile(dir.File(kInput), bytes);
      ASSERT_EQ(symlink("/dev/full", dir.File(kOutput).c_str()), 0);
    };
  };
  RunOptions failing_close;
  failing_close.program = A2T_FAULTY_PROGRAM_PATH;
  failing_close.environment.push_back("A2T_FAULT=close");
  cases.push_back(
      {"a block's write", with_dump_on_full_device(input), {}, "EInOutError", "RaiseInOutError"});
  cases.push_back({"the close's write",
                   with_dump_on_full_device(Rides(1).first),
                   {},
                   "EInOutError",
                   "RaiseInOutError"});
  cases.push_back({"the close of the handle", with_input(input), failing_close, "EInOutError",
                   "RaiseInOutError"});
  // The sanitizer and the wrapper need more address space than the program.
  if (!ProgramIsSanitized() && !ProgramRunsWrapped()) {
    RunOptions short_of_memory;
    short_of_memory.address_space_limit = 64 << 20;
    cases.push_back({"the arena's block", with_input(list_of(1u << 30)), short_of_memory,
                     "EOutOfMemory", "RaiseOutOfMemory"});
  }
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make_files(dir);
    const RunResult r = RunProcess(dir.path(), c.options);
    const std::string module = std::filesystem::path(c.options.program).filename().string();
    ASSERT_EQ(r.err.rfind("Exception " + std::string(c.kind) + " in module " + module + " at ", 0),
              0u)
        << r.err;
    ExpectRaisedBy(r, c.options.program, c.raiser);
  }
}

// A link named `name` in dir to the device that is always full, removed
// when it goes; made() says whether this system could make it.
class FullDeviceLink {
 public:
  FullDeviceLink(const TempDir& dir, const std::string& name);
  ~FullDeviceLink();
  FullDeviceLink(const FullDeviceLink&) = delete;
  FullDeviceLink& operator=(const FullDeviceLink&) = delete;
  bool made() const { return made_; }

 private:
  const TempDir& dir_;
  std::string name_;
  bool made_ = false;
};

#ifdef _WIN32
bool RunsUnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Windows has no such device, but Wine runs Unix programs: ln links the
// device in, and rm removes the link, which Wine cannot delete. Wine gives no
// handle to wait on for a Unix program, so its work is awaited instead: until
// the name is listed, or is not (a device's attributes are not to be had).
bool RunUnixProgramUntil(const TempDir& dir, std::string command, const std::string& name,
                         bool listed) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::string program = command.substr(0, command.find(' '));
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.path().c_str(), &startup, &process)) {
    return false;
  }
  for (int i = 0; i < 1000; ++i) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(dir.File(name).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    if ((search != INVALID_HANDLE_VALUE) == listed) return true;
    Sleep(10);
  }
  return false;
}

FullDeviceLink::FullDeviceLink(const TempDir& dir, const std::string& name)
    : dir_(dir), name_(name) {
  made_ = RunsUnderWine() && RunUnixProgramUntil(dir, "/bin/ln -s /dev/full " + name, name, true);
}

FullDeviceLink::~FullDeviceLink() {
  if (made_) RunUnixProgramUntil(dir_, "/bin/rm -f " + name_, name_, false);
}
#else
FullDeviceLink::FullDeviceLink(const TempDir& dir, const std::string& name)
    : dir_(dir), name_(name) {
  made_ = symlink("/dev/full", dir.File(name).c_str()) == 0;
}

FullDeviceLink::~FullDeviceLink() {
  if (made_) unlink(dir_.File(name_).c_str());
}
#endif

TEST(DumpFailure, AFullDeviceIsDiskFull) {
  for (int lines : {1, 30}) {  // the failing write is the close's, or a block's
    SCOPED_TRACE(std::to_string(lines) + " lines");
    TempDir dir;
    WriteWholeFile(dir.File(kInput), Rides(lines).first);
    const FullDeviceLink link(dir, kOutput);
    if (!link.made()) GTEST_SKIP() << "no link to a full device here";
    ExpectReport(RunProcess(dir.path()), "EInOutError", "Disk full.");
  }
}

// Every read of /proc/self/mem at its start fails, as a failing disk's do:
// EIO on Linux, ERROR_NOT_READY from ReadFile under Wine. The run reports
// it with the system's code and leaves the earlier dump as it was.
TEST(Conversion, AnInputWhoseReadsFailIsEInOutErrorAndLeavesTheEarlierDump) {
  TempDir dir;
  WriteWholeFile(dir.File(kOutput), "earlier dump\r\n");
  RunOptions options;
#ifdef _WIN32
  // Windows has no file whose reads fail without a failing device; Wine can
  // link the input to /proc/self/mem.
  if (!RunsUnderWine() ||
      !RunUnixProgramUntil(dir, "/bin/ln -s /proc/self/mem " + std::string(kInput), kInput, true)) {
    GTEST_SKIP() << "only Wine can give an input whose reads fail";
  }
  const char message[] = "I/O error 21.";  // ERROR_NOT_READY
#else
  ASSERT_EQ(symlink("/proc/self/mem", dir.File(kInput).c_str()), 0);
  options.program = "/usr/bin/timeout";
  options.args = {"60", ConverterPath()};
  const char message[] = "I/O error 29.";  // EIO
#endif
  ExpectReport(RunProcess(dir.path(), options), "EInOutError", message);
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), "earlier dump\r\n");
}

#ifndef _WIN32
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
      waited = ReadWholeFile(wchan) == "wait_for_partner";
      if (!waited) usleep(1000);
    }
    const int fd = open(dir.File(kInput).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;  // the run has given up its end already
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
  };
  const RunResult r = RunProcess(dir.path(), options);
  EXPECT_TRUE(waited) << "the run was never seen waiting for a writer";
  ExpectSuccess(r);
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), Rides(3).second);
}

// Runs the converter in dir under strace, which makes the kernel fail the
// input's reads as fault plans: what strace's inject= takes after the call's
// name, such as "error=EIO:when=3" for the third read.
RunResult RunWithReadsFailing(const TempDir& dir, const std::string& fault) {
  RunOptions options;
  options.program = "/usr/bin/strace";
  options.args = {"-f",           "-qq",
                  "-o",           "/dev/null",
                  "-P",           dir.File(kInput),
                  "-e",           "trace=read",
                  "-e",           "inject=read:" + fault,
                  ConverterPath()};
  // LeakSanitizer cannot run under a tracer.
  if (ProgramIsSanitized()) options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return RunProcess(dir.path(), options);
}

// An input longer than two bufferfuls of 64 KiB, so that its third read still
// delivers bytes.
const std::pair<std::string, std::string>& LongRides() {
  static const auto rides = Rides(6000);
  return rides;
}

// The kernel itself fails the input's third read with EIO, as a disk that
// fails half-way does: the records already read are not dumped, nor zeros
// for the rest; the run reports it and leaves the earlier dump.
TEST(ReadFailure, AReadThatFailsHalfWayIsEInOutErrorAndLeavesTheEarlierDump) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "strace would trace the wrapper";
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  ASSERT_GT(LongRides().first.size(), 2 * 65536u);
  WriteWholeFile(dir.File(kInput), LongRides().first);
  WriteWholeFile(dir.File(kOutput), "earlier dump\r\n");
  ExpectReport(RunWithReadsFailing(dir, "error=EIO:when=3"), "EInOutError", "I/O error 29.");
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), "earlier dump\r\n");
}

// A read that a signal interrupts before any byte arrived is asked again.
TEST(ReadFailure, AnInterruptedReadIsAskedAgain) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "strace would trace the wrapper";
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  WriteWholeFile(dir.File(kInput), LongRides().first);
  ExpectSuccess(RunWithReadsFailing(dir, "error=EINTR:when=2"));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), LongRides().second);
}

// File-size limits of POSIX systems.
// The dump is a FIFO whose reader takes one byte and leaves while the
// program still has most of the dump to write: the next write fails (EPIPE),
// which is reported, and no signal ends the run.
TEST(DumpFailure, APipeWhoseReaderLeavesIsReportedAsABrokenPipe) {
  TempDir dir;
  const auto [input, dump] = Rides(3000);
  ASSERT_GT(dump.size(), 4u * 64 * 1024);  // well past what the pipe holds
  WriteWholeFile(dir.File(kInput), input);
  ASSERT_EQ(mkfifo(dir.File(kOutput).c_str(), 0644), 0);
  std::string first_byte;
  RunOptions options;
  options.while_running = [&](int) {
    // Open without waiting for the writer, then wait for its first bytes.
    const int fd = open(dir.File(kOutput).c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 60000) == 1) {
      char byte = 0;
      if (read(fd, &byte, 1) == 1) first_byte.push_back(byte);
    }
    close(fd);
  };
  ExpectReport(RunProcess(dir.path(), options), "EInOutError", "I/O error 109.");
  EXPECT_EQ(first_byte, dump.substr(0, 1));
}

// Started with standard input closed, the program gets descriptor 0 for the
// first file that it opens: the input, and once that is closed, the dump.
TEST(Conversion, RunsWithStandardInputClosed) {
  TempDir dir;
  const auto [input, dump] = Rides(3);
  WriteWholeFile(dir.File(kInput), input);
  RunOptions options;
  options.standard_input_closed = true;
  ExpectSuccess(RunProcess(dir.path(), options));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
}

// Another process's lock on what the dump leads to refuses the run only where
// the dump is a regular file: a device or a pipe has no content for a second
// run to empty, and every writer to /dev/null, or to one pipe, would refuse
// all the others. Each case makes the dump and opens what the other process
// locks; the FIFO's descriptor is also its reader.
TEST(DumpFailure, AnotherHoldersLockRefusesARegularFileOnly) {
  const auto [input, dump] = Rides(2);
  static constexpr char kEarlier[] = "earlier dump\r\n";
  enum class Outcome { kRefused, kWritten, kReadByTheHolder };
  struct Case {
    const char* name;
    int (*make_dump)(const std::string& path);
    Outcome outcome;
  };
  const Case cases[] = {
      {"a link to /dev/null",
       [](const std::string& path) {
         return symlink("/dev/null", path.c_str()) == 0 ? open("/dev/null", O_RDONLY) : -1;
       },
       Outcome::kWritten},
      {"a FIFO with a reader",
       [](const std::string& path) {
         return mkfifo(path.c_str(), 0644) == 0 ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
       },
       Outcome::kReadByTheHolder},
      {"a regular file",
       [](const std::string& path) {
         WriteWholeFile(path, kEarlier);
         return open(path.c_str(), O_RDONLY);
       },
       Outcome::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteWholeFile(dir.File(kInput), input);
    const int held = c.make_dump(dir.File(kOutput));
    ASSERT_GE(held, 0);
    // Shared, so that other processes that lock /dev/null meanwhile go on.
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    const RunResult r = RunProcess(dir.path());
    if (c.outcome == Outcome::kRefused) {
      ExpectReport(r, "EInOutError", "I/O error 32.");
      EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), kEarlier);
    } else {
      ExpectSuccess(r);
    }
    if (c.outcome == Outcome::kReadByTheHolder) {
      std::string got(dump.size() + 1, '\0');  // one more, to see that nothing follows
      EXPECT_EQ(read(held, got.data(), got.size()), static_cast<ssize_t>(dump.size()));
      EXPECT_EQ(got.substr(0, dump.size()), dump);
    }
    close(held);
  }
}

// A limit that falls inside a block lets the system take part of that block
// and refuse the rest: the part is cut off again.
TEST(DumpFailure, AFileSizeLimitCutsTheDumpAtAWholeBlock) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper's own files would meet the limit";
  TempDir dir;
  const auto [input, dump] = Rides(40);
  ASSERT_GT(dump.size(), 4097u + 128);
  WriteWholeFile(dir.File(kInput), input);
  for (std::uint64_t limit : {0, 1, 127, 128, 129, 896, 1000, 4097}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    RunOptions options;
    options.file_size_limit = limit;
    const RunResult r = RunProcess(dir.path(), options);
    ExpectReport(r, "EInOutError", "Disk full.");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump.substr(0, limit / 128 * 128));
  }
}

// Two runs that would write one dump at once: the first is stopped in the
// middle of its writes, and a second run on another input refuses, as a
// sharing violation does on Windows, and leaves the first run's dump alone.
TEST(DumpFailure, ASecondWriterOfTheSameDumpIsRefused) {
  TempDir dir;
  const auto [input, dump] = Rides(100000);
  WriteWholeFile(dir.File(kInput), input);
  std::optional<std::string> held, after_second;
  RunOptions first;
  first.while_running = [&](int pid) {
    struct stat st {};
    while (stat(dir.File(kOutput).c_str(), &st) != 0 || st.st_size == 0) {
      if (HasEnded(pid)) return;
      usleep(100);
    }
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    held = ReadWholeFile(dir.File(kOutput));
    WriteWholeFile(dir.File(kInput), Rides(2).first);
    const RunResult second = RunProcess(dir.path());
    after_second = ReadWholeFile(dir.File(kOutput));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ExpectReport(second, "EInOutError", "I/O error 32.");
  };
  const RunResult r = RunProcess(dir.path(), first);
  ExpectSuccess(r);
  ASSERT_TRUE(held) << "the first run was not seen writing";
  ASSERT_LT(held->size(), dump.size()) << "the first run had finished its writes";
  EXPECT_EQ(after_second, held);
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
}

#endif

}  // namespace
}  // namespace a2t::testing
