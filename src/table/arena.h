// The memory of one table: every list and string of its entries is carved
// out of blocks that the arena takes from the platform and gives back, all at
// once, when it is destroyed.
#ifndef ACTIONNAME2TXT_TABLE_ARENA_H_
#define ACTIONNAME2TXT_TABLE_ARENA_H_

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/env.h"

namespace a2t {

class Arena {
 public:
  explicit Arena(platform::Env& env) : env_(env) {}
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // bytes of zeroed memory at a multiple of align (a power of two, at most
  // alignof(std::max_align_t)), valid until the arena is destroyed. Raises
  // EOutOfMemory when it cannot be had. A large request gets a block of its
  // own, whose pages take memory only as they are written (perhaps a command
  // that the input never fills). Requests are packed by their own alignment:
  // text needs none, and most of the table's strings are a few dozen bytes.
  void* AllocateZeroed(std::size_t bytes, std::size_t align) {
    assert(std::has_single_bit(align) && align <= alignof(std::max_align_t));
    const std::size_t pad = -reinterpret_cast<std::uintptr_t>(cursor_) & (align - 1);
    if (bytes <= kOwnBlockAbove && bytes + pad <= left_) {  // most requests: room in the block
      char* result = cursor_ + pad;
      cursor_ = result + bytes;
      left_ -= bytes + pad;
      return result;
    }
    return AllocateFromNewBlock(bytes);
  }

 private:
  void* AllocateFromNewBlock(std::size_t bytes);
  struct BlockHeader;
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  static constexpr std::size_t kOwnBlockAbove = kBlockBytes / 4;

  void* NewBlock(std::size_t payload_bytes);

  platform::Env& env_;
  BlockHeader* blocks_ = nullptr;  // every block taken, newest first
  char* cursor_ = nullptr;         // [cursor_, cursor_ + left_) is zeroed and unused
  std::size_t left_ = 0;
};

}  // namespace a2t

#endif  // ACTIONNAME2TXT_TABLE_ARENA_H_
