// The dump's output file: bytes go to the disk only in whole 128-byte
// blocks while it is open, and the rest in one write when it is closed.
// A run that fails part-way therefore leaves a file of whole blocks.
#ifndef ACTIONNAME2TXT_DUMP_TEXT_FILE_H_
#define ACTIONNAME2TXT_DUMP_TEXT_FILE_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "failure/failure.h"
#include "platform/env.h"
#include "util/copy_bytes.h"

namespace a2t {

class TextFile {
 public:
  static constexpr std::size_t kBufferSize = 128;

  // Bound to name and closed.
  TextFile(platform::Env& env, const char* name) : env_(env), name_(name) {}

  // On the way out of a failure the buffer is dropped, never written.
  ~TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates the file, or cuts an existing one to zero length, then checks:
  // a failed open raises EInOutError with its code. The writes and Close
  // need it open.
  void Rewrite();
  // Appends to the buffer; each time it fills, its 128 bytes are written in
  // one block, and a failed block write raises EInOutError with its code and
  // drops the rest of bytes. A write that only fills the buffer reaches no
  // file and has nothing to check.
  void CheckedWrite(std::string_view bytes);

  // Most of a line is short keys, numbers and labels, and the dump makes
  // them in place rather than copy each one into the buffer with a test for
  // a full block: Room() is where the next bytes go, with room for kRoom of
  // them, and CheckedWriteMade(end) then writes [Room(), end) as one
  // CheckedWrite of those bytes would.
  static constexpr std::size_t kRoom = 4096;
  char* Room() { return buf_ + end_; }
  void CheckedWriteMade(const char* end);

  // Writes what the buffer holds, then closes the handle, each checked: a
  // failed write raises EInOutError with its code and leaves the handle
  // open, and a failed close raises with the close's code.
  void Close();

 private:
  // Raises EInOutError with the code of an operation that failed.
  static void IoCheck(IoCode code) {
    if (code != kIoOk) RaiseInOutError(code);
  }
  // Writes n bytes at block to the file, checked.
  void WriteBlock(const char* block, std::size_t n);

  platform::Env& env_;
  const char* name_;
  std::unique_ptr<platform::OutputFile> file_;  // null while closed
  // buf_[begin_, end_) holds the bytes not yet written, fewer than 128
  // between writes. Blocks are written from where they stand, and what is
  // left moves to the front only when less than kRoom is left past it.
  char buf_[2 * kRoom];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_DUMP_TEXT_FILE_H_
