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
  // delivered nothing. The file is not asked again after. A read that fails
  // raises EInOutError with its code.
  std::size_t Take(void* dst, std::size_t n) {
    if (n <= static_cast<std::size_t>(end_ - next_)) {  // most fields: already in the buffer
      CopyBytes(dst, next_, n);
      next_ += n;
      return n;
    }
    return TakeAcrossRefills(dst, n);
  }
  bool Ended() const { return ended_ && next_ == end_; }

  // The bytes read but not yet taken, which Skip(n) then takes, n of them
  // at most, without a copy.
  std::span<const std::uint8_t> Buffered() const {
    return {next_, static_cast<std::size_t>(end_ - next_)};
  }
  void Skip(std::size_t n) {
    assert(n <= static_cast<std::size_t>(end_ - next_));
    next_ += n;
  }

 private:
  std::size_t TakeAcrossRefills(void* dst, std::size_t n);
  void Refill();
  // Reads up to n bytes into dst; at the end of the input, 0 and ended_ set.
  std::size_t ReadOrRaise(void* dst, std::size_t n);

  platform::InputFile& file_;
  std::unique_ptr<std::uint8_t[]> buf_;
  const std::uint8_t* next_;  // [next_, end_), within buf_, holds bytes read but not yet taken
  const std::uint8_t* end_;
  bool ended_ = false;
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_TABLE_INPUT_BUFFER_H_
