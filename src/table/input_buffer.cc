#include "table/input_buffer.h"

#include <algorithm>
#include <cstring>

namespace a2t {

InputBuffer::InputBuffer(platform::InputFile& file)
    : file_(file), buf_(new std::uint8_t[kCapacity]) {}

void InputBuffer::Refill() {
  pos_ = 0;
  end_ = file_.Read(buf_.get(), kCapacity);
  if (end_ == 0) ended_ = true;
}

std::size_t InputBuffer::TakeAcrossRefills(void* dst, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t taken = 0;
  while (taken < n) {
    if (pos_ == end_) {
      if (ended_) break;
      // A request larger than the buffer skips it: the bytes go straight to
      // their place, with no copy in between.
      if (n - taken >= kCapacity) {
        const std::size_t got = file_.Read(out + taken, n - taken);
        if (got == 0) ended_ = true;
        taken += got;
        continue;
      }
      Refill();
      continue;
    }
    const std::size_t step = std::min(n - taken, end_ - pos_);
    std::memcpy(out + taken, buf_.get() + pos_, step);
    pos_ += step;
    taken += step;
  }
  return taken;
}

}  // namespace a2t
