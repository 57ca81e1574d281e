// Runs a built program as a process in a directory of the caller's own and
// gives back its exit status, both output streams and what the run cost.
// One interface; program_runner_linux.cc and program_runner_win32.cc
// implement it for each system.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_PROGRAM_RUNNER_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_PROGRAM_RUNNER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace a2t::testing {

// A fresh directory, removed with everything in it when it goes; its name
// ends in suffix.
class TempDir {
 public:
  explicit TempDir(const std::string& suffix = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// The file's bytes, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Creates or empties the file and writes bytes; throws when it cannot.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The converter that the build made.
std::string ConverterPath();

// path made absolute as the system's full-path service makes it.
std::string SystemFullPath(const std::string& path);

enum class SystemError { kFileNotFound, kAccessDenied, kIsADirectory, kSharingViolation };
// The system's words for an error, as the converter's report gives them:
// without trailing blanks and full stops.
std::string SystemErrorText(SystemError error);

struct RunOptions {
  std::string program = ConverterPath();
  std::vector<std::string> args;
  // Linux only: the child's whole environment, its limits and its user.
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  std::optional<std::uint64_t> file_size_limit;
  std::optional<std::uint64_t> address_space_limit;
  bool as_unprivileged_user = false;   // drops root to nobody in the child
  bool standard_input_closed = false;  // the child starts without descriptor 0
  // Linux: called with the child's process id once it is started, before its
  // output is read.
  std::function<void(int pid)> while_running;
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;   // Linux: the signal that ended it, if one did
  std::string out;
  std::string err;
  long max_rss_kib = 0;    // Linux: peak resident memory
  double seconds = 0;      // wall-clock time
  double cpu_seconds = 0;  // Linux: user and system time
};

// Runs options.program in dir. On Linux, with A2T_TEST_WRAPPER set (a
// command such as "/usr/bin/valgrind -q --error-exitcode=99"), runs it under
// that command.
RunResult RunProcess(const std::string& dir, const RunOptions& options = {});

// Whether the program, built as the tests are, has AddressSanitizer in it,
// which commits a shadow byte for every 8 bytes that it reserves.
bool ProgramIsSanitized();

// Whether A2T_TEST_WRAPPER runs the program under another one (valgrind).
bool ProgramRunsWrapped();

// Linux: whether the child can be run as a user without root's rights.
bool CanRunUnprivileged();

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_PROGRAM_RUNNER_H_
