/*
 * Both ways of adding bytes meet in CheckedWriteMade, which alone writes full blocks; CheckedWrite
 * merely copies pieces into Room() first. Rewrite must succeed before a block is written, and
 * Close flushes the remainder.
 */
#include "dump/text_file.h"

#include <algorithm>
#include <cassert>

namespace a2t {

void TextFile::Rewrite() {
  begin_ = end_ = 0;
  platform::OpenedOutput opened = env_.CreateForWriting(name_);
  file_ = std::move(opened.file);
  IoCheck(opened.code);
}

void TextFile::WriteBlock(const char* block, std::size_t n) {
  assert(file_ != nullptr);
  IoCheck(file_->Write(block, n));
}

void TextFile::CheckedWriteMade(const char* end) {
  assert(end >= Room() && end <= Room() + kRoom);
  end_ = static_cast<std::size_t>(end - buf_);
  while (end_ - begin_ >= kBufferSize) {
    const std::size_t block = begin_;
    // Advanced before the write, so a block whose write raises is no longer pending.
    begin_ += kBufferSize;
    WriteBlock(buf_ + block, kBufferSize);
  }
  // Keeps kRoom bytes free past end_: from begin_ 0, end_ 4100 writes 32 blocks and moves 4 bytes
  // to the front.
  if (end_ > kRoom) {
    const std::size_t left = end_ - begin_;
    CopyBytes(buf_, buf_ + begin_, left);  // no overlap: left < 128 <= begin_
    begin_ = 0;
    end_ = left;
  }
}

void TextFile::CheckedWrite(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kRoom);
    CopyBytes(Room(), bytes.data(), n);
    bytes.remove_prefix(n);
    CheckedWriteMade(Room() + n);
  }
}

void TextFile::Close() {
  assert(file_ != nullptr);
  if (end_ > begin_) {
    const std::size_t block = begin_;
    const std::size_t n = end_ - begin_;
    begin_ = end_ = 0;
    WriteBlock(buf_ + block, n);
  }
  const IoCode code = file_->Close();
  // Reset before the check, so file_ is null even when the close failed.
  file_.reset();
  IoCheck(code);
}

}  // namespace a2t
