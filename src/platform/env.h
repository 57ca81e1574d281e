// The operating system as the converter sees it: files, zeroed memory, the
// code page of the dump's command text, and what the failure report needs.
// Everything outside src/platform/ reaches the system only through Env, so a
// test can put a scripted Env in its place and fail any of these calls.
#ifndef ACTIONNAME2TXT_PLATFORM_ENV_H_
#define ACTIONNAME2TXT_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/code_location.h"
#include "util/io_code.h"

namespace a2t::platform {

// The most bytes that a backend asks one system read or write to move: Linux
// moves less than 2 GiB in one call, and Win32 counts in 32 bits.
inline constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// What one read gave: bytes, the end of the input (no bytes, kIoOk), or the
// code of a failure (no bytes).
struct ReadResult {
  std::size_t got = 0;
  IoCode code = kIoOk;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes (n > 0) into dst. Fewer than n is no failure: only a
  // read that delivers nothing at all says that the input has ended.
  virtual ReadResult Read(void* dst, std::size_t n) = 0;
};

class OutputFile {
 public:
  // Releases the handle if Close has not; writes nothing.
  virtual ~OutputFile() = default;
  // Writes all n bytes (n > 0) or returns the code of the failure. A write
  // that fails after part of its bytes reached the file cuts the file back
  // to its length before the call, where the system can cut it.
  virtual IoCode Write(const void* src, std::size_t n) = 0;
  // Closes the handle; later calls are not made.
  virtual IoCode Close() = 0;
};

struct OpenedInput {
  std::unique_ptr<InputFile> file;  // null when the open failed
  std::string failure_text;         // the system's words for why, as it gives them
};

struct OpenedOutput {
  std::unique_ptr<OutputFile> file;  // null when the open failed
  IoCode code = kIoOk;
};

class Env {
 public:
  // The backend of the system that the program was built for. Getting it
  // allocates nothing and cannot fail, so that the report of any failure,
  // running out of memory included, has a platform to go to.
  static Env& Default();

  virtual ~Env() = default;

  // Sets the process up for the run, once, before anything else is asked of
  // the platform: where the system has a run-wide code page for command text
  // (Linux: the locale's character set), it is fixed here. False when memory
  // ran out on the way.
  virtual bool Start() = 0;

  // Opens an existing file for reading; other openers are refused while it
  // is open where the system can refuse them.
  virtual OpenedInput OpenForReading(const char* name) = 0;
  // The absolute form of a relative name, whether or not the file exists.
  virtual std::string FullPathName(const char* name) = 0;
  // Creates the file or cuts an existing one to zero length, for writing.
  virtual OpenedOutput CreateForWriting(const char* name) = 0;

  // bytes of zeroed memory, aligned for any type (a multiple of
  // alignof(std::max_align_t)), or null when it cannot be had. Memory that
  // is never written need not be committed by the system.
  virtual void* AllocateZeroed(std::size_t bytes) = 0;
  virtual void Release(void* block) = 0;
  // A prefault hint: [memory, memory + bytes), from AllocateZeroed, is about
  // to be written, so the system may commit its pages now, in one go,
  // instead of one page fault at a time. It may do nothing; the memory stays
  // zeroed.
  virtual void HintPrefault(void* /*memory*/, std::size_t /*bytes*/) {}

  // Replaces out with the whole of text, which is not empty, in the run's
  // code page; characters that the code page lacks come out as the system's
  // conversion replaces them. Empty text is the caller's to convert (to
  // nothing). kIoOk, or the code of a conversion that the system failed
  // (kIoNotEnoughMemory where it lacked memory); a lack of memory for out
  // itself raises as any allocation does.
  virtual IoCode WideToAnsi(std::u16string_view text, std::string& out) = 0;

  // For the failure report, which may run when memory is exhausted: none of
  // these three allocates.
  virtual CodeLocation LocateCode(const void* address) = 0;
  virtual void ConvertToOem(char* text) = 0;  // in place, zero-terminated
  virtual void WriteStandardError(const char* bytes, std::size_t n) = 0;

  // Whether a failure is to be left to an attached debugger, unreported,
  // instead of being reported on standard error.
  virtual bool DebuggerTakesFailures() { return false; }
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_ENV_H_
