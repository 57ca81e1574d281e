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

  // Bound to name and closed; nothing is pending.
  TextFile(platform::Env& env, const char* name) : env_(env), name_(name) {}

  // On the way out of a failure the buffer is dropped, never written.
  ~TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates the file, or cuts an existing one to zero length. CheckedWrite
  // and Close need it open: Rewrite succeeded and no failure is pending.
  void Rewrite();
  // Appends to the buffer; each time it fills, its 128 bytes are written in
  // one block, and a failed block write raises EInOutError with its code and
  // drops the rest of bytes. No failure is pending before a write, and one
  // that only fills the buffer reaches no file, so its check has nothing to
  // find: only a write that hands blocks to the file is checked.
  void CheckedWrite(std::string_view bytes) {
    if (AppendIfRoom(bytes)) return;
    WriteFillingTheBuffer(bytes);
    IoCheck();
  }
  // Writes what the buffer holds, then closes the handle. When that write
  // fails the handle is left open.
  void Close();
  // Raises EInOutError with the pending code, if an operation failed.
  void IoCheck() const {
    if (pending_ != platform::kIoOk) RaiseInOutError(pending_);
  }

 private:
  // Most writes: the bytes fit the buffer without filling it.
  bool AppendIfRoom(std::string_view bytes) {
    const std::size_t used = used_;
    if (bytes.size() >= kBufferSize - used) return false;
    CopyBytes(buf_ + used, bytes.data(), bytes.size());
    used_ = used + bytes.size();
    return true;
  }
  void WriteFillingTheBuffer(std::string_view bytes);
  void WriteBlock(const char* block, std::size_t n);

  platform::Env& env_;
  const char* name_;
  std::unique_ptr<platform::OutputFile> file_;  // null while closed
  platform::IoCode pending_ = platform::kIoOk;  // the code of the last failure, or 0
  char buf_[kBufferSize];
  std::size_t used_ = 0;  // buf_[0, used_) holds bytes not yet written; below 128 between writes
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_DUMP_TEXT_FILE_H_
