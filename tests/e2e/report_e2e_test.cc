// The failure report end to end, where the system makes it hard to give:
// memory that runs short from the very start, a module without /proc, a
// program file deleted while it runs. POSIX services, POSIX tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "e2e/test_locales.h"
#include "support/program_runner.h"
#include "table/action_table.h"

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

// What a shell command writes on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

// The address at which program's file has its first loadable segment, which
// the system loads at the module's base: a report's offset plus this is an
// address of the file's own symbol table (0 in a position-independent one).
std::uint64_t LoadBase(const std::string& program) {
  std::istringstream lines(CommandOutput("readelf -lW '" + program + "'"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string type, offset;
    std::uint64_t address = 0;
    if (fields >> type >> offset >> std::hex >> address && type == "LOAD") return address;
  }
  return 0;
}

// A function of a program's symbol table: [start, start + size).
struct Function {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
  std::string name;
};

// The function that holds the byte at address, by the symbol table (nm).
std::optional<Function> FunctionHolding(const std::string& program, std::uint64_t address) {
  std::istringstream lines(CommandOutput("nm -S -C --defined-only '" + program + "'"));
  for (std::string line; std::getline(lines, line);) {
    // "start size type name"; symbols without a size have no second column.
    std::istringstream fields(line);
    std::string start, size, type;
    if (!(fields >> start >> size >> type) || size.size() == 1 || type.size() != 1) continue;
    if (std::string("tTwW").find(type[0]) == std::string::npos) continue;
    Function f{std::stoull(start, nullptr, 16), std::stoull(size, nullptr, 16), ""};
    std::getline(fields >> std::ws, f.name);
    if (f.start <= address && address < f.start + f.size) return f;
  }
  return std::nullopt;
}

// The instruction of f that holds the byte at address, as objdump lists it,
// and whether that byte is its last.
struct Instruction {
  std::string text;
  bool ends_there = false;
};

Instruction InstructionHolding(const std::string& program, const Function& f,
                               std::uint64_t address) {
  std::ostringstream command;
  command << std::hex << "objdump -d -C --no-show-raw-insn --start-address=0x" << f.start
          << " --stop-address=0x" << f.start + f.size << " '" << program << "'";
  std::istringstream lines(CommandOutput(command.str()));
  Instruction held;
  std::uint64_t next = f.start + f.size;
  for (std::string line; std::getline(lines, line);) {
    // "    78cd:\tcall   56ef <a2t::RaiseOutOfMemory()>"
    const std::size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const std::uint64_t at = std::stoull(line.substr(0, colon), nullptr, 16);
    if (at > address) {
      next = at;
      break;
    }
    held.text = line.substr(colon + 2);
  }
  held.ends_there = !held.text.empty() && next == address + 1;
  return held;
}

// A report's place is the last byte of the call that raised the failure,
// inside the function that made it: the symbol table gives a function that
// holds the place, and in that function's code the byte ends a call of the
// raising function.
void ExpectRaisedBy(const RunResult& r, const std::string& program, const std::string& callee) {
  const std::uint64_t address = LoadBase(program) + ReportedOffset(r);
  const std::optional<Function> f = FunctionHolding(program, address);
  ASSERT_TRUE(f) << "no function of the symbol table holds the place\n" << r.err;
  const Instruction call = InstructionHolding(program, *f, address);
  EXPECT_TRUE(call.ends_there) << "the place ends no instruction of " << f->name << "\n" << r.err;
  EXPECT_EQ(call.text.rfind("call", 0), 0u) << call.text << " in " << f->name << "\n" << r.err;
  EXPECT_NE(call.text.find("<" + callee + "("), std::string::npos) << call.text;
}

// Every kind of failure that a run can meet, each where it is raised.
TEST(FailurePlace, LiesInTheFunctionThatRaisedTheFailureAtItsCall) {
  if (CommandOutput("command -v nm objdump readelf").empty()) GTEST_SKIP() << "binutils missing";
  const std::string input = Rides(30).first;
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make_files;
    RunOptions options;
    const char* kind;
    const char* raiser;
  };
  const auto with_input = [](std::string bytes) {
    return [bytes](const TempDir& dir) { WriteFile(dir.File(kInput), bytes); };
  };
  const auto with_dump_on = [](std::string bytes, const char* device) {
    return [bytes, device](const TempDir& dir) {
      WriteFile(dir.File(kInput), bytes);
      ASSERT_EQ(symlink(device, dir.File(kOutput).c_str()), 0);
    };
  };
  RunOptions failing_close;
  failing_close.program = A2T_FAULTY_PROGRAM_PATH;
  failing_close.environment.push_back("A2T_FAULT=close");
  RunOptions short_of_memory;
  short_of_memory.address_space_limit = 64 << 20;
  // A list of a gibibyte: the arena asks the system for a block of its own.
  std::string gibibyte_list;
  tools::AppendU32(gibibyte_list, (std::uint32_t{1} << 30) / sizeof(TActionEntry));
  std::vector<Case> cases = {
      {"a missing input", [](const TempDir&) {}, {}, "EFOpenError", "a2t::RaiseFOpenError"},
      {"a negative count",
       with_input("\xFF\xFF\xFF\xFF"),
       {},
       "ERangeError",
       "a2t::RaiseRangeError"},
      {"a list past 2 GiB",
       with_input("\xFF\xFF\xFF\x7F"),
       {},
       "ERangeError",
       "a2t::RaiseRangeError"},
      {"a dump that cannot be opened",
       [input](const TempDir& dir) {
         WriteFile(dir.File(kInput), input);
         ASSERT_TRUE(std::filesystem::create_directory(dir.File(kOutput)));
       },
       {},
       "EInOutError",
       "a2t::RaiseInOutError"},
      {"a block's write",
       with_dump_on(input, "/dev/full"),
       {},
       "EInOutError",
       "a2t::RaiseInOutError"},
      {"the close's write",
       with_dump_on(Rides(1).first, "/dev/full"),
       {},
       "EInOutError",
       "a2t::RaiseInOutError"},
      {"the close of the handle", with_input(input), failing_close, "EInOutError",
       "a2t::RaiseInOutError"},
  };
  if (!ScanCannotRun()) {
    cases.push_back({"the arena's block", with_input(gibibyte_list), short_of_memory,
                     "EOutOfMemory", "a2t::RaiseOutOfMemory"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make_files(dir);
    const RunResult r = RunProgram(dir.path(), c.options);
    const std::string module = std::filesystem::path(c.options.program).filename().string();
    ASSERT_EQ(r.err.rfind("Exception " + std::string(c.kind) + " in module " + module + " at ", 0),
              0u)
        << r.err;
    ExpectRaisedBy(r, c.options.program, c.raiser);
  }
}

}  // namespace
}  // namespace a2t::testing
