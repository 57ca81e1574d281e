/*
 * Runs a program with CreateProcess and collects its output through two files in a temporary
 * directory of their own. As files never fill up like pipes, RunProcess can simply wait for the
 * process and read them afterwards. Handles have to be closed before the directory goes, or
 * Windows would refuse to delete the files. The other functions find the converter and give the
 * system's own paths and error texts.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdexcept>

#include "support/program_runner.h"

namespace a2t::testing {
namespace {

// Cuts at the last backslash: C:\a\b.exe gives C:\a. A path without one comes back whole.
std::string Directory(const std::string& path) { return path.substr(0, path.rfind('\\')); }

HANDLE Inheritable(const std::string& path) {
  // TRUE marks the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Wine reuses small process ids, so a folder of the name may be left by an
// earlier run that ended early: the next name is tried, as mkdtemp does.
TempDir::TempDir(const std::string& suffix) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  // Shared by all objects of the process and raised on each attempt, so a retry gets a new name.
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(base) + "a2t-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + suffix;
    if (CreateDirectoryA(path_.c_str(), nullptr)) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + path_);
  }
}

TempDir::~TempDir() {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string file = File(found.cFileName);
      // DeleteFileA refuses a read-only file, so the attribute is cleared first.
      SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(file.c_str());
      // Each entry is tried as a file and as a directory; the call of the wrong kind fails and is
      // ignored.
      RemoveDirectoryA(file.c_str());
    } while (FindNextFileA(search, &found));
    // An open search would keep the directory in use and stop its removal.
    FindClose(search);
  }
  RemoveDirectoryA(path_.c_str());
}

std::string TempDir::File(const std::string& name) const { return path_ + "\\" + name; }

// The program lies one directory above the test programs, wherever the two
// were copied together.
std::string ConverterPath() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // C:\b\tests\t.exe gives C:\b\tests, then C:\b, and so C:\b\actionname2txt.exe.
  return Directory(Directory(self)) + "\\actionname2txt.exe";
}

std::string SystemFullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  // On success n leaves out the terminator.
  return std::string(full, n);
}

// Windows refuses to open a directory as a file: access is denied.
std::string SystemErrorText(SystemError error) {
  DWORD code = ERROR_FILE_NOT_FOUND;
  switch (error) {
    case SystemError::kFileNotFound: code = ERROR_FILE_NOT_FOUND; break;
    case SystemError::kAccessDenied:
    case SystemError::kIsADirectory: code = ERROR_ACCESS_DENIED; break;
    case SystemError::kSharingViolation: code = ERROR_SHARING_VIOLATION; break;
  }
  char text[256];
  // Inserts are ignored because no arguments are passed for placeholders such as %1.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (static_cast<unsigned char>(text[n - 1]) <= 0x20 || text[n - 1] == '.')) --n;
  return std::string(text, n);
}

RunResult RunProcess(const std::string& dir, const RunOptions& options) {
  // Declared first and so destroyed last, after the handles are closed.
  TempDir streams;
  const HANDLE out = Inheritable(streams.File("stdout"));
  const HANDLE err = Inheritable(streams.File("stderr"));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The flag covers all three streams, so the test's own input is handed on.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  std::string command_line = "\"" + options.program + "\"";
  // Arguments are joined as they stand; one with a blank inside must bring its own quotes.
  for (const std::string& arg : options.args) command_line += " " + arg;
  const DWORD start = GetTickCount();
  // TRUE lets the child inherit the stream handles. The null environment gives it the test's own.
  if (!CreateProcessA(options.program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, dir.c_str(), &startup, &process)) {
    // Closed before throwing, so that the directory can delete both files while the stack unwinds.
    CloseHandle(out);
    CloseHandle(err);
    throw std::runtime_error("cannot start " + options.program);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  RunResult result;
  // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms, or
  // 0.032 seconds.
  result.seconds = (GetTickCount() - start) / 1000.0;
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  // Codes from 0x80000000 up, such as those of unhandled exceptions, come out negative.
  result.status = static_cast<int>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadWholeFile(streams.File("stdout")).value_or("");
  result.err = ReadWholeFile(streams.File("stderr")).value_or("");
  return result;
}

// Fixed answers that match RunProcess above, which starts the program directly and reads neither
// A2T_TEST_WRAPPER nor as_unprivileged_user.
bool ProgramIsSanitized() { return false; }
bool ProgramRunsWrapped() { return false; }
bool CanRunUnprivileged() { return false; }

}  // namespace a2t::testing
