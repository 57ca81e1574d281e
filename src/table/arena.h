// The memory of one table: every list and string of its entries is carved
// out of blocks that the arena takes from the platform and gives back, all at
// once, when it is destroyed.
#ifndef ACTIONNAME2TXT_TABLE_ARENA_H_
#define ACTIONNAME2TXT_TABLE_ARENA_H_

#include <cstddef>

#include "platform/env.h"

namespace a2t {

class Arena {
 public:
  explicit Arena(platform::Env& env) : env_(env) {}
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // bytes of zeroed memory, aligned for any of the table's types, valid until
  // the arena is destroyed. Raises EOutOfMemory when it cannot be had. A
  // large request gets a block of its own, so pages that are never written
  // are never committed.
  void* AllocateZeroed(std::size_t bytes) {
    const std::size_t rounded = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (rounded <= left_ && bytes <= kOwnBlockAbove) {  // most requests: room in the block
      void* result = cursor_;
      cursor_ += rounded;
      left_ -= rounded;
      return result;
    }
    return AllocateFromNewBlock(bytes);
  }

 private:
  void* AllocateFromNewBlock(std::size_t bytes);
  struct BlockHeader;
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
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
