#include "dump/text_file.h"

#include <cassert>

namespace a2t {

void TextFile::Rewrite() {
  used_ = 0;
  platform::OpenedOutput opened = env_.CreateForWriting(name_);
  file_ = std::move(opened.file);
  pending_ = opened.code;
}

void TextFile::WriteBlock(const char* block, std::size_t n) {
  assert(file_ != nullptr && pending_ == platform::kIoOk);
  const platform::IoCode code = file_->Write(block, n);
  if (code != platform::kIoOk) pending_ = code;
}

void TextFile::WriteFillingTheBuffer(std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left >= kBufferSize - used_) {
    const std::size_t step = kBufferSize - used_;
    CopyBytes(buf_ + used_, p, step);
    p += step;
    left -= step;
    used_ = 0;
    WriteBlock(buf_, kBufferSize);
    if (pending_ != platform::kIoOk) return;
  }
  CopyBytes(buf_ + used_, p, left);
  used_ += left;
}

void TextFile::Close() {
  assert(file_ != nullptr && pending_ == platform::kIoOk);
  if (used_ > 0) {
    const std::size_t n = used_;
    used_ = 0;
    WriteBlock(buf_, n);
    if (pending_ != platform::kIoOk) return;
  }
  const platform::IoCode code = file_->Close();
  file_.reset();
  if (code != platform::kIoOk) pending_ = code;
}

}  // namespace a2t
