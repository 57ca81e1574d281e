// The backend of Linux with glibc: the build refuses any other system.
// Linux has no share modes: the input is not locked against other openers,
// and the dump is kept from a second writer only by an advisory lock, which
// other runs of the program respect.
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "platform/env.h"
#include "platform/glibc_code_page.h"
#include "platform/glibc_locale.h"
#include "platform/linux_output_file.h"
#include "platform/linux_path.h"
#include "platform/posix_io_code.h"
#include "util/no_destructor.h"

namespace a2t::platform {
namespace {

class LinuxInputFile final : public InputFile {
 public:
  explicit LinuxInputFile(int fd) : fd_(fd) {}
  ~LinuxInputFile() override { close(fd_); }

  // An interrupted read is asked again; any other failure is the caller's.
  ReadResult Read(void* dst, std::size_t n) override {
    for (;;) {
      const ssize_t got = read(fd_, dst, std::min(n, kMaxTransfer));
      if (got >= 0) return {.got = static_cast<std::size_t>(got)};
      if (errno != EINTR) return {.code = IoCodeFromErrno(errno)};
    }
  }

 private:
  int fd_;
};

class LinuxEnv final : public Env {
 public:
  bool Start() override {
    // Errors of a write to a closed pipe or past the file-size limit must come
    // back as error codes to be reported, not as signals that kill.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    // Of the locale only two categories change what the program writes: the
    // character type sets the command text's code page, and the messages
    // word an open failure. The others are left alone, so that none of them
    // can change the dump or cost memory for nothing.
    if (!SetCharacterTypeFromEnvironment()) return false;
    setlocale(LC_MESSAGES, "");
    return code_page_.Open();
  }

  OpenedInput OpenForReading(const char* name) override {
    OpenedInput result;
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    struct stat st;
    // A directory opens for reading here but reads as an error, which would
    // pass for an empty table; Windows refuses to open it, and so do we.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      error = EISDIR;
    }
    if (error != 0) {
      result.failure_text = std::strerror(error);
      return result;
    }
    result.file = std::make_unique<LinuxInputFile>(fd);
    return result;
  }

  std::string FullPathName(const char* name) override { return AbsolutePath(name); }

  OpenedOutput CreateForWriting(const char* name) override { return CreateOutputFile(name); }

  void* AllocateZeroed(std::size_t bytes) override { return std::calloc(1, bytes); }
  void Release(void* block) override { std::free(block); }
  void HintPrefault(void* memory, std::size_t bytes) override;

  IoCode WideToAnsi(std::u16string_view text, std::string& out) override {
    assert(!text.empty());
    code_page_.Convert(text, out);
    return kIoOk;
  }

  CodeLocation LocateCode(const void* address) override;
  void ConvertToOem(char*) override {}  // one code page serves file and terminal
  void WriteStandardError(const char* bytes, std::size_t n) override {
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, bytes, n);
  }

 private:
  GlibcCodePage code_page_;
};

void LinuxEnv::HintPrefault(void* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Only whole pages can be advised. Kernels before 5.14 refuse the advice;
  // the pages then fault in one at a time as they are written.
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  static_cast<void>(memory);
  static_cast<void>(bytes);
#endif
}

// The part of path after its last '/'.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Whether path is what the kernel records for a program started from an
// open descriptor (fexecve): /dev/fd/N, or /proc/self/fd/N where the C
// library goes through /proc.
bool NamesADescriptor(const char* path) {
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0 || path[n] == '\0') continue;
    if (path[n + std::strspn(path + n, "0123456789")] == '\0') return true;
  }
  return false;
}

// The path that the program was started by, as the kernel recorded it at
// exec: there even without /proc, and the same after the file is deleted.
// Started from a descriptor, the program is named by its file as /proc
// knows it, or else by the name that it was started under (argv[0]). Where
// none of them names it (a descriptor, no /proc, no arguments at all), it is
// the file name that the program was built with.
const char* ExecutableName() {
  const auto* path = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (path == nullptr) path = "";
  if (NamesADescriptor(path)) {
    static char file[4096];  // static, as the report allocates nothing
    path = ReadProcLink("/proc/self/exe", file, sizeof file) ? file : program_invocation_name;
  }
  const char* name = BaseName(path);
  return *name != '\0' ? name : A2T_BUILT_PROGRAM_NAME;
}

CodeLocation LinuxEnv::LocateCode(const void* address) {
  CodeLocation where;
  Dl_info module{};
  Dl_info self{};
  const bool found =
      address != nullptr && dladdr(address, &module) != 0 && module.dli_fbase != nullptr;
  if (!found) {
    where.SetModuleName(ExecutableName());
    where.SetOutsideAnyModule(address);
    return where;
  }
  where.offset = reinterpret_cast<std::uintptr_t>(address) -
                 reinterpret_cast<std::uintptr_t>(module.dli_fbase);
  const bool in_executable = dladdr(reinterpret_cast<const void*>(&ExecutableName), &self) != 0 &&
                             self.dli_fbase == module.dli_fbase;
  const bool named = !in_executable && module.dli_fname != nullptr;
  where.SetModuleName(named ? BaseName(module.dli_fname) : ExecutableName());
  return where;
}

}  // namespace

Env& Env::Default() {
  static NoDestructor<LinuxEnv> env;  // never destroyed: the report may run at exit
  return env.get();
}

}  // namespace a2t::platform
