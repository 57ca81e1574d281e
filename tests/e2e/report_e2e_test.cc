// The failure report end to end, where the system makes it hard to give:
// memory that runs short from the very start, a module without /proc, a
// program file deleted while it runs. Linux services, Linux tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    WriteWholeFile(dir.File(kInput), SampleInput());
    ExpectSuccess(RunProcess(dir.path(), *options));
    const std::string dump = ReadWholeFile(dir.File(kOutput)).value();
    ASSERT_NE(dump, SampleDump()) << "the sample's commands are all ASCII";
    ScanAddressSpaceLimits(WithLimit(*options), dump);
  }
}

// A locale that is not installed leaves the C locale, UTF-8, as before.
TEST(Locale, ThatIsNotInstalledWritesUtf8) {
  TempDir dir;
  WriteWholeFile(dir.File(kInput), SampleInput());
  RunOptions options;
  options.environment = {"LC_ALL=xx_XX.A2T-NO-SUCH-SET"};
  ExpectSuccess(RunProcess(dir.path(), options));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), SampleDump());
}

// Where the environment's locale is installed but its character type fails
// to load (glibc then says that it is missing), memory ran short: the run
// ends in the report, and never goes on in the C locale. The locale may be
// named in any of the variables that the C library looks in.
TEST(Locale, WhoseCharacterTypeCannotBeLoadedIsALackOfMemory) {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    SCOPED_TRACE(variable);
    TempDir dir;
    WriteWholeFile(dir.File(kInput), SampleInput());
    RunOptions options;
    options.environment = {"LD_PRELOAD=" A2T_UNMAPPABLE_LOCALE_PATH,
                           std::string(variable) + "=C.UTF-8"};
    ExpectReport(RunProcess(dir.path(), options), "EOutOfMemory", "Out of memory.");
    EXPECT_FALSE(ReadWholeFile(dir.File(kOutput)));
  }
}

// strerror(error) in the locale that `environment` names, asked in a child
// process: a locale loaded through LOCPATH is never given back, and the
// tests' own leak check would count it.
std::string StrerrorIn(const std::vector<std::string>& environment, int error) {
  int words[2];
  if (pipe(words) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    close(words[0]);
    clearenv();
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    if (setlocale(LC_ALL, "") == nullptr) _exit(1);
    const char* text = std::strerror(error);
    const bool written = write(words[1], text, std::strlen(text)) >= 0;
    _exit(written ? 0 : 1);
  }
  close(words[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(words[0], chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(words[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

// The system's words for an open failure are those of the messages locale,
// as strerror gives them there. The C library's translations come with the
// locales (Debian: libc-l10n).
TEST(OpenFailure, IsWordedInTheLanguageOfTheMessagesLocale) {
  for (const char* source : {"de_DE", "ja_JP"}) {
    SCOPED_TRACE(source);
    const auto options = TestLocales::Options(source, "UTF-8");
    if (!options) GTEST_SKIP() << "localedef could not build " << source << ".UTF-8";
    const std::string words = StrerrorIn(options->environment, ENOENT);
    ASSERT_NE(words, "");
    if (words == SystemErrorText(SystemError::kFileNotFound)) {
      GTEST_SKIP() << "the C library's messages are not translated for " << source;
    }
    TempDir dir;
    ExpectReport(RunProcess(dir.path(), *options), "EFOpenError",
                 "Cannot open file \"" + SystemFullPath(dir.File(kInput)) + "\". " + words + ".");
  }
}

// Started in a directory whose path is longer than a first guess at its
// length, the program asks again with more room. The report is cut at its
// 1,023rd character.
TEST(OpenFailure, InADirectoryWithAVeryLongPathIsReportedCut) {
  TempDir dir;
  const std::string folder(201, 'd');
  std::string path = dir.path();
  for (int i = 0; i < 25; ++i) path += "/" + folder;
  ASSERT_GT(path.size(), 4096u);
  RunOptions options;
  // One folder at a time: the whole path is too long for one chdir.
  options.program = "/bin/sh";
  options.args = {"-c",
                  "i=0; while [ $i -lt 25 ]; do mkdir \"$0\" && cd -P \"$0\" || exit 126; "
                  "i=$((i+1)); done; exec /usr/bin/timeout 60 \"$1\"",
                  folder, ConverterPath()};
  const RunResult r = RunProcess(dir.path(), options);
  const std::string head =
      std::string("Exception EFOpenError in module ") + kConverterModule + " at ";
  ASSERT_GE(r.err.size(), head.size() + 8) << r.err;
  EXPECT_EQ(r.err.substr(0, head.size()), head);
  const std::string whole = r.err.substr(0, head.size() + 8) + ".\r\nCannot open file \"" + path +
                            "/" + kInput + "\". " + SystemErrorText(SystemError::kFileNotFound) +
                            ".\r\n";
  EXPECT_EQ(r.err, whole.substr(0, 1023) + "\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
}

// Started in a directory that has since been deleted, the program cannot ask
// the system for its current directory's path: the report names the path
// that the directory had, as /proc still gives it, and with neither that path
// nor /proc to ask, the input as the program opened it.
TEST(OpenFailure, InADeletedDirectoryNamesThePathThatItHadOrTheBareFile) {
  if (ProgramIsSanitized() || ProgramRunsWrapped()) {
    GTEST_SKIP() << "the sanitizer or the wrapper reads /proc itself";
  }
  struct Case {
    const char* name;
    bool with_proc;
  };
  for (const Case& c : {Case{"with /proc", true}, Case{"without /proc", false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string gone = dir.File("gone");
    ASSERT_TRUE(std::filesystem::create_directory(gone));
    const std::string script = "cd \"$1\" && rmdir \"$1\" && exec \"$0\"";
    RunOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script, ConverterPath(), gone};
    if (!c.with_proc) {  // in a mount namespace of its own, so that /proc can go
      options.program = "/usr/bin/unshare";
      options.args = {"-m", "--", "/bin/sh", "-c", "umount -l /proc && " + script, ConverterPath(),
                      gone};
    }
    const RunResult r = RunProcess(dir.path(), options);
    if (r.err.find("Exception") != 0) GTEST_SKIP() << "cannot unmount /proc here: " << r.err;
    const std::string input = c.with_proc ? SystemFullPath(gone + "/" + kInput) : kInput;
    ExpectReport(
        r, "EFOpenError",
        "Cannot open file \"" + input + "\". " + SystemErrorText(SystemError::kFileNotFound) + ".");
  }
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
  const RunResult r = RunProcess(dir.path(), options);
  if (r.err.find("Exception") != 0) GTEST_SKIP() << "cannot unmount /proc here: " << r.err;
  ExpectReport(r, "EFOpenError", OpenFailureMessage(dir, SystemError::kFileNotFound));
}

// Started through a symbolic link, the program is named by the link, even by
// one whose path is shorter than those that name a descriptor and ends, as
// they do, in digits.
TEST(ModuleName, IsTheLinksThatTheProgramWasStartedThrough) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper, not the program, is the process";
  TempDir dir;
  ASSERT_EQ(symlink(ConverterPath().c_str(), dir.File("a2t-1234567").c_str()), 0);
  RunOptions options;
  options.program = "./a2t-1234567";  // started in dir
  ExpectReport(RunProcess(dir.path(), options), "EFOpenError",
               OpenFailureMessage(dir, SystemError::kFileNotFound), "a2t-1234567");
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
    ExpectReport(RunProcess(dir.path(), options), "EFOpenError",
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
    const RunResult r = RunProcess(dir.path(), options);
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
  WriteWholeFile(options.program, ReadWholeFile(ConverterPath()).value());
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
  const RunResult r = RunProcess(dir.path(), options);
  feeder.join();
  ExpectReport(r, "ERangeError", "Range check error.", "a2t-copy");
}

}  // namespace
}  // namespace a2t::testing
