// The input file's bytes, handed out front to back through one buffer, so
// that reading a field costs a copy rather than a system call.
#ifndef ACTIONNAME2TXT_TABLE_INPUT_BUFFER_H_
#define ACTIONNAME2TXT_TABLE_INPUT_BUFFER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/env.h"
#include "util/copy_bytes.h"

namespace a2t {

class InputBuffer {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  explicit InputBuffer(platform::InputFile& file);

  // Copies up to n bytes into dst and returns how many, got; dst[got, n) is
  // left as it was. Fewer than n only once the input has ended: a read that
  // delivered nothing, whether at the end of the file or because it failed.
  // The file is not asked again after.
  std::size_t Take(void* dst, std::size_t n) {
    if (n <= end_ - pos_) {  // most fields: the bytes are in the buffer already
      CopyBytes(dst, buf_.get() + pos_, n);
      pos_ += n;
      return n;
    }
    return TakeAcrossRefills(dst, n);
  }
  bool Ended() const { return ended_ && pos_ == end_; }

  // The bytes read but not yet taken, for a reader that can use them where
  // they are; Skip(n) then takes n of them, n <= Buffered().size().
  std::span<const std::uint8_t> Buffered() const { return {buf_.get() + pos_, end_ - pos_}; }
  void Skip(std::size_t n) {
    assert(n <= end_ - pos_);
    pos_ += n;
  }

 private:
  std::size_t TakeAcrossRefills(void* dst, std::size_t n);
  void Refill();

  platform::InputFile& file_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t pos_ = 0;  // buf_[pos_, end_) holds bytes read but not yet taken
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_TABLE_INPUT_BUFFER_H_
