// The Windows program as a user runs it: a process started in a directory of
// its own, judged by the bytes of the dump, both streams and the exit status.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/dump_lines.h"
#include "support/report_text.h"
#include "support/table_bytes.h"

namespace a2t::testing {
namespace {

using namespace std::string_literals;

// Both names are relative. RunConverter makes the test's directory the current one of the program,
// so the input is found there and the dump lands beside it.
const char kInput[] = "actionname-e.dat";
const char kOutput[] = "actionname-e.txt";

// Cuts before the last backslash: "C:\b\tests\x.exe" gives "C:\b\tests", and a second call gives
// "C:\b". A path with no backslash comes back whole, since rfind then returns npos.
std::string Directory(const std::string& path) { return path.substr(0, path.rfind('\\')); }

// The program lies one directory above the test programs.
std::string ProgramPath() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return Directory(Directory(self)) + "\\actionname2txt.exe";
}

// The name is worked out without looking at the disk, so this also serves for an input that does
// not exist. On success the returned length leaves out the terminator, which is what the string
// constructor needs.
std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return std::string(full, n);
}

// The system's words for an error, trimmed as the report trims them.
std::string SystemText(DWORD error) {
  char text[256];
  // No insert arguments are passed, so messages that hold markers such as %1 have to be taken as
  // they stand. A failed lookup returns 0, which gives an empty text.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr);
  while (n > 0 && (static_cast<unsigned char>(text[n - 1]) <= 0x20 || text[n - 1] == '.')) --n;
  // The line break and the final period are gone by now, so callers add one period of their own
  // after this text.
  return std::string(text, n);
}

// Works on its own copy and in place, which CharToOemA allows for byte strings. The conversion
// stops at the first NUL.
std::string ToOem(std::string text) {
  CharToOemA(text.data(), text.data());
  return text;
}

// A directory for one test, removed with its files when the object goes out of scope. Only files
// directly inside it are deleted; a subdirectory would stay and keep the directory from being
// removed.
class TempDir {
 public:
  explicit TempDir(const std::string& leaf = "") {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    // GetTempPathA ends its answer with a backslash, so the name follows directly. The process id
    // separates test programs running at once, the counter separates directories within one, and
    // the leaf lets a test put special characters into the path.
    path_ = std::string(base) + "a2t-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + leaf;
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempDir() {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string file = File(found.cFileName);
        // DeleteFileA refuses a read-only file, and one test leaves its dump read-only, so the
        // attribute is cleared first.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(file.c_str());
      } while (FindNextFileA(search, &found));
      // An open search keeps the directory in use, so it has to end before the directory is
      // removed.
      FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// Binary mode keeps "\r\n" as two bytes. A missing file reads as an empty string, just like an
// empty one, so tests ask Exists when the difference matters.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes the bytes unchanged, NULs included. The stream closes on return, so the file is complete
// and no longer held when the program starts.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// A child process receives only handles marked inheritable, which the TRUE here does. The caller
// owns the handle and has to close it.
HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program in `dir` and waits for its end, with stdout and stderr sent to files that are
// read back afterwards. If the process cannot start, the test is marked failed and the result
// keeps status 0 and empty streams.
RunResult RunConverter(const std::string& dir) {
  // The streams get a directory of their own, so the one under test holds only the test's files
  // and what the program makes.
  TempDir streams;
  const HANDLE out = Inheritable(streams.File("stdout"));
  const HANDLE err = Inheritable(streams.File("stderr"));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::string program = ProgramPath();
  // The quotes keep a program path with spaces together as one argument. The words after it are
  // there to show that arguments change nothing. CreateProcessA takes this parameter as a writable
  // buffer, hence the non-const string.
  std::string command_line = "\"" + program + "\" ignored arguments";
  RunResult result;
  if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      dir.c_str(), &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << ": " << SystemText(GetLastError());
    return result;
  }
  // The exit code means something only after the process has ended; asked earlier, it would be
  // STILL_ACTIVE.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &result.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // These handles do not share deletion, so they must be closed before `streams` is destroyed or
  // its files could not be removed.
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadFile(streams.File("stdout"));
  result.err = ReadFile(streams.File("stderr"));
  return result;
}

// A failed run puts its report on stderr alone and exits with 1. The message is compared as the
// bytes of the stream, so a caller with characters beyond ASCII converts it with ToOem first.
void ExpectReport(const RunResult& r, const std::string& kind, const std::string& message) {
  ExpectReportText(r.err, kind, message, "actionname2txt.exe");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1u);
}

void ExpectSuccess(const RunResult& r) {
  EXPECT_EQ(r.status, 0u) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// char16_t and wchar_t are both 16 bits on Windows, so the text can be passed as it is. Two bytes
// per unit are enough for single-byte and double-byte code pages. The explicit length carries
// embedded NULs through, and the result shrinks to the bytes written.
std::string Ansi(const std::u16string& text) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>(n) * 2, '\0');
  out.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, 0, wide, n, out.data(), n * 2, nullptr, nullptr)));
  return out;
}

TEST(WindowsConversion, WritesTheDumpWithCommandsInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "these expectations are for code page 1252";
  TempDir dir;
  const RecordSpec ride = RideRecord(1200);
  // The command mixes a character that code page 1252 has, two that it lacks, and a NUL that must
  // not end the text. The name is already a byte string and is expected back unchanged.
  RecordSpec cafe;
  cafe.id = -5;
  cafe.cmd = u"/caf\u00E9 \u4E7E\u676F\0!"s;
  cafe.name = "Na\xEFve";
  // Three is passed with only two records, and the expected dump has a third line of zeros and
  // empty fields.
  WriteFile(dir.File(kInput), EncodeFile(3, {ride, cafe}));
  ExpectSuccess(RunConverter(dir.path()));
  const std::string lacking = Ansi(u"\u4E7E\u676F");
  // Each of the two characters must become one question mark; checking this first keeps the dump's
  // expectation from hiding a different conversion.
  EXPECT_EQ(lacking, "??");
  EXPECT_EQ(ReadFile(dir.File(kOutput)),
            RideLine(1200) +
                DumpLine("-5", "0", "[none]", "", "/caf\xE9 " + lacking + "\0!"s, "", "Na\xEFve",
                         "") +
                DumpLine("0", "0", "[none]", "", "", "", "", ""));
}

TEST(WindowsConversion, AMissingInputIsReportedWithTheSystemsText) {
  TempDir dir;
  const RunResult r = RunConverter(dir.path());
  ExpectReport(r, "EFOpenError",
               "Cannot open file \"" + FullPath(dir.File(kInput)) + "\". " +
                   SystemText(ERROR_FILE_NOT_FOUND) + ".");
  EXPECT_EQ(r.err.find('/'), std::string::npos) << "a Windows path: " << r.err;
  EXPECT_FALSE(Exists(dir.File(kOutput)));
}

TEST(WindowsConversion, TheReportIsInTheOemCodePage) {
  ASSERT_EQ(GetOEMCP(), 437u) << "these expectations are for code page 437";
  TempDir dir("-caf\xE9");
  const RunResult r = RunConverter(dir.path());
  ExpectReport(r, "EFOpenError",
               ToOem("Cannot open file \"" + FullPath(dir.File(kInput)) + "\". " +
                     SystemText(ERROR_FILE_NOT_FOUND) + "."));
  // The directory's é is byte E9 in the ANSI code page and 82 in code page 437. Finding 82 and no
  // E9 shows that the path was converted once, and as a whole.
  EXPECT_NE(r.err.find("-caf\x82\\"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\xE9"), std::string::npos) << r.err;
}

TEST(WindowsConversion, AnInputHeldOpenElsewhereCannotBeOpened) {
  TempDir dir;
  WriteFile(dir.File(kInput), EncodeFile(1, {RecordSpec{}}));
  // A share mode of 0 denies every other open while this handle lives, so the program meets a
  // sharing violation rather than a missing file.
  const HANDLE held = CreateFileA(dir.File(kInput).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult r = RunConverter(dir.path());
  // Closed before `dir` is destroyed, which could not delete a file that is still held.
  CloseHandle(held);
  ExpectReport(r, "EFOpenError",
               "Cannot open file \"" + FullPath(dir.File(kInput)) + "\". " +
                   SystemText(ERROR_SHARING_VIOLATION) + ".");
  EXPECT_FALSE(Exists(dir.File(kOutput)));
}

TEST(WindowsConversion, AReadOnlyDumpIsAccessDeniedAndKeepsItsContent) {
  TempDir dir;
  WriteFile(dir.File(kInput), EncodeFile(1, {RecordSpec{}}));
  WriteFile(dir.File(kOutput), "earlier dump\r\n");
  ASSERT_TRUE(SetFileAttributesA(dir.File(kOutput).c_str(), FILE_ATTRIBUTE_READONLY));
  // Tries whether the read-only attribute is honoured at all. OPEN_EXISTING leaves the content
  // alone, so the check on the earlier dump still holds after the probe.
  const HANDLE probe = CreateFileA(dir.File(kOutput).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    GTEST_SKIP() << "this system lets the read-only file be written (Wine run as root does)";
  }
  ExpectReport(RunConverter(dir.path()), "EInOutError", "File access denied.");
  EXPECT_EQ(ReadFile(dir.File(kOutput)), "earlier dump\r\n");
}

TEST(WindowsConversion, ANegativeCountIsARangeErrorAndMakesNoDump) {
  TempDir dir;
  // Read as a signed 32-bit number these four bytes are -1. Nothing follows them, so the failure
  // comes from the count alone.
  WriteFile(dir.File(kInput), "\xFF\xFF\xFF\xFF");
  ExpectReport(RunConverter(dir.path()), "ERangeError", "Range check error.");
  EXPECT_FALSE(Exists(dir.File(kOutput)));
}

}  // namespace
}  // namespace a2t::testing
