/*
 * Serves the requests that the buffered bytes cannot meet: what is left in the buffer goes first,
 * then the file is read again, straight into the destination while at least a whole buffer is
 * still wanted.
 */
#include "table/input_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "failure/failure.h"

namespace a2t {

InputBuffer::InputBuffer(platform::InputFile& file)
    : file_(file), buf_(new std::uint8_t[kCapacity]), next_(buf_.get()), end_(buf_.get()) {}

std::size_t InputBuffer::ReadOrRaise(void* dst, std::size_t n) {
  assert(n > 0);
  const platform::ReadResult read = file_.Read(dst, n);
  if (read.code != kIoOk) RaiseInOutError(read.code);
  // Only a read of zero bytes marks the end. A short one does not, so TakeAcrossRefills asks again
  // until the request is met or a read brings nothing.
  if (read.got == 0) ended_ = true;
  return read.got;
}

void InputBuffer::Refill() {
  const std::size_t got = ReadOrRaise(buf_.get(), kCapacity);
  next_ = buf_.get();
  end_ = next_ + got;
}

std::size_t InputBuffer::TakeAcrossRefills(void* dst, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t taken = 0;
  while (taken < n) {
    if (next_ == end_) {
      if (ended_) break;
      // A request larger than the buffer skips it: the bytes go straight to
      // their place, with no copy in between.
      if (n - taken >= kCapacity) {
        taken += ReadOrRaise(out + taken, n - taken);
        continue;
      }
      Refill();
      continue;
    }
    const std::size_t step = std::min(n - taken, static_cast<std::size_t>(end_ - next_));
    std::memcpy(out + taken, next_, step);
    next_ += step;
    taken += step;
  }
  return taken;
}

}  // namespace a2t
