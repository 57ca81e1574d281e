// Runs the built converter as a process in a directory of the test's own,
// and gives back its exit status and both output streams.
#ifndef ACTIONNAME2TXT_TESTS_E2E_PROGRAM_RUNNER_H_
#define ACTIONNAME2TXT_TESTS_E2E_PROGRAM_RUNNER_H_

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace a2t::testing {

// AddressSanitizer writes a shadow byte for every 8 bytes that a program
// reserves, so a sanitized converter commits an eighth of what it reserves.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kProgramIsSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kProgramIsSanitized = true;
#else
inline constexpr bool kProgramIsSanitized = false;
#endif
#else
inline constexpr bool kProgramIsSanitized = false;
#endif

// The peak resident memory allowed for a run that reserves `reserved` bytes
// and fills little of them.
inline long RssBoundKib(double reserved_bytes) {
  const double shadow = kProgramIsSanitized ? reserved_bytes / 8 : 0;
  return static_cast<long>((256.0 * 1024 * 1024 + shadow) / 1024);
}

// A fresh directory, removed with everything in it when it goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunOptions {
  std::string program = A2T_PROGRAM_PATH;
  std::vector<std::string> args;
  std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
  std::optional<rlim_t> file_size_limit;
  std::optional<rlim_t> address_space_limit;
  bool as_unprivileged_user = false;  // drops root to nobody in the child
};

struct RunResult {
  int status = -1;       // exit status, or -1 when the process did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  std::string out;
  std::string err;
  long max_rss_kib = 0;  // peak resident memory
  double seconds = 0;    // wall-clock time
};

// Whether A2T_TEST_WRAPPER runs the program under another one (valgrind), or
// the program is built with AddressSanitizer: either needs far more address
// space than the program, and sees the system through its own eyes.
bool ProgramRunsUnderATool();

// Runs options.program in dir; with A2T_TEST_WRAPPER set (a command such as
// "/usr/bin/valgrind -q --error-exitcode=99"), runs it under that command.
RunResult RunConverter(const std::string& dir, const RunOptions& options = {});

std::optional<std::string> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Whether the child can be run as a user without root's rights.
bool CanRunUnprivileged();

// A failure report: "Exception <kind> in module <module> at XXXXXXXX." CR LF,
// the message line, an empty line; the eight digits depend on the build.
// Nothing on standard output, exit status 1.
void ExpectReport(const RunResult& r, const std::string& kind, const std::string& message,
                  const std::string& module = "actionname2txt");

// Exit status 0, both streams empty.
void ExpectSuccess(const RunResult& r);

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_PROGRAM_RUNNER_H_
