/*
 * Starts the converter as a child process and gathers how it ended, what it printed, its time and
 * its peak memory. The parent forks; the child sets up its streams, folder, limits and user and
 * then becomes the program, while the parent waits and reads the two streams back from files in a
 * temporary folder.
 */
#include "e2e/program_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace a2t::testing {
namespace {

constexpr uid_t kNobody = 65534;

// Runs in the forked child and leaves by _exit, so that the parent's exit handlers and copied
// stream buffers are not run twice. A failed setup ends in status 126, a failed execve in 127.
[[noreturn]] void ExecConverter(const std::string& dir, const RunOptions& options,
                                const std::string& out_path, const std::string& err_path) {
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (options.file_size_limit) {
    const rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.as_unprivileged_user && geteuid() == 0) {
    // The group goes first: once the user is changed, the process has lost the right to change its
    // group.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  std::vector<char*> argv{const_cast<char*>(A2T_PROGRAM_PATH)};
  for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The program gets just these variables; nothing of the tests' own environment is passed on.
  std::vector<char*> envp;
  for (const std::string& e : options.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(A2T_PROGRAM_PATH, argv.data(), envp.data());
  _exit(127);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "a2t-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  chmod(path_.c_str(), 0777);  // open to the unprivileged child too
}

TempDir::~TempDir() {
  // Errors are ignored because a destructor must not throw; the rights come back first, as a test
  // may have taken them from the folder.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

RunResult RunConverter(const std::string& dir, const RunOptions& options) {
  // A folder of its own keeps the stream files out of dir; it is removed on return, after both
  // have been read.
  TempDir streams;
  const std::string out_path = streams.File("stdout");
  const std::string err_path = streams.File("stderr");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecConverter(dir, options, out_path, err_path);
  int wait_status = 0;
  rusage usage{};
  // wait4 rather than waitpid, since it also gives the resource usage of this one child.
  if (wait4(pid, &wait_status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  RunResult result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.out = ReadFile(out_path).value_or("<missing>");
  result.err = ReadFile(err_path).value_or("<missing>");
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

// Gives nullopt where the file cannot be opened, but an empty string for an empty file.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool CanRunUnprivileged() {
  if (geteuid() != 0) return true;
  // nobody must reach the program through every directory above it.
  const pid_t pid = fork();
  // The rights are dropped in a child because the test process could not take them back.
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    _exit(access(A2T_PROGRAM_PATH, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace a2t::testing
