/*
 * Runs a program in a forked child and collects its output through two pipes. RunProcess forks,
 * ExecProgram sets up the child and replaces it, Drain reads until both pipes end, and only then
 * is the child reaped and its cost recorded. That order matters, because a child blocked on a full
 * pipe would never exit. The rest supplies temporary directories, system texts and answers about
 * what this machine can run.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "support/program_runner.h"

namespace a2t::testing {
namespace {

// Used as both user and group id.
constexpr uid_t kNobody = 65534;

// Both streams go to pipes: a file-size limit set for the child must not
// apply to them.
[[noreturn]] void ExecProgram(const std::string& dir, const RunOptions& options, int out, int err) {
  // The copies made by dup2 stay open across execve, while the close-on-exec originals go. Status
  // 126 means that the set-up failed, 127 that the program could not be started. _exit leaves the
  // exit handlers and stdio buffers inherited from the test process alone.
  if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (options.standard_input_closed) close(0);
  for (const auto& [resource, value] : {std::pair{RLIMIT_FSIZE, options.file_size_limit},
                                        std::pair{RLIMIT_AS, options.address_space_limit}}) {
    if (!value) continue;
    // Soft and hard limit are the same, so a program without privileges cannot raise it again.
    const rlimit limit{*value, *value};
    if (setrlimit(resource, &limit) != 0) _exit(126);
  }
  if (options.as_unprivileged_user && geteuid() == 0) {
    // The group goes first: after setuid the process has no right to change it.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  // A wrapper such as valgrind, from A2T_TEST_WRAPPER, runs the program.
  std::vector<std::string> words;
  // Read from the test's own environment; the program sees options.environment only.
  if (const char* wrapper = std::getenv("A2T_TEST_WRAPPER")) {
    std::istringstream split(wrapper);
    for (std::string word; split >> word;) words.push_back(word);
  }
  words.push_back(options.program);
  std::vector<char*> argv;
  // Pointers are taken once words is complete, because a growing vector would move its strings.
  for (std::string& w : words) argv.push_back(w.data());
  for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : options.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // execve does not search PATH, so the first word must be a path, and a relative one counts from
  // dir.
  execve(words.front().c_str(), argv.data(), envp.data());
  _exit(127);
}

// Reads both pipes until the child has closed them.
void Drain(int out, int err, std::string& out_text, std::string& err_text) {
  // Both pipes are watched together. Reading one to its end first could hang while the child waits
  // for room in the other.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* texts[2] = {&out_text, &err_text};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also sets revents, and the read then returns 0 and closes that
      // side.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        texts[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe no longer wakes it.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

TempDir::TempDir(const std::string& suffix) {
  // mkdtemp replaces the X's in place, and they must end the name, so the suffix is added by
  // renaming.
  std::string pattern = (std::filesystem::temp_directory_path() / "a2t-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + suffix;
  if (!suffix.empty() && rename(pattern.c_str(), path_.c_str()) != 0) {
    throw std::runtime_error("cannot name " + path_);
  }
  // mkdtemp gives access to the owner only.
  chmod(path_.c_str(), 0777);  // open to the unprivileged child too
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Permissions come back first, since a directory without write access could not be emptied. The
  // error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::string ConverterPath() { return A2T_PROGRAM_PATH; }

std::string SystemFullPath(const std::string& path) {
  // Relative paths count from the test process's directory. Dots are resolved by text alone:
  // /a/b/../c becomes /a/c, without following links.
  return std::filesystem::absolute(path).lexically_normal().string();
}

std::string SystemErrorText(SystemError error) {
  switch (error) {
    case SystemError::kFileNotFound: return std::strerror(ENOENT);
    case SystemError::kAccessDenied: return std::strerror(EACCES);
    case SystemError::kIsADirectory: return std::strerror(EISDIR);
    case SystemError::kSharingViolation: break;
  }
  throw std::logic_error("Linux has no sharing violations");
}

RunResult RunProcess(const std::string& dir, const RunOptions& options) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipes' original descriptors out of the started program.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecProgram(dir, options, out[1], err[1]);
  // While the parent held a write end, Drain would never see the end of the stream.
  close(out[1]);
  close(err[1]);
  // Nothing reads the pipes during this call, so it must not wait for a child that may fill them.
  if (options.while_running) options.while_running(pid);
  RunResult result;
  Drain(out[0], err[0], result.out, result.err);
  int wait_status = 0;
  rusage usage{};
  if (wait4(pid, &wait_status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal keeps status -1 and gets its signal number instead.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.max_rss_kib = usage.ru_maxrss;
  result.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return result;
}

bool ProgramIsSanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer);
#else
  return false;
#endif
}

bool ProgramRunsWrapped() { return std::getenv("A2T_TEST_WRAPPER") != nullptr; }

bool CanRunUnprivileged() {
  // Without root ExecProgram skips the change of user, so the child is unprivileged already.
  if (geteuid() != 0) return true;
  // nobody must reach the program through every directory above it.
  const pid_t pid = fork();
  // Tried in a child, because a process that has given up root cannot take it back.
  if (pid == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    _exit(access(ConverterPath().c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace a2t::testing
