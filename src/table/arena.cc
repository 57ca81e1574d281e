#include "table/arena.h"

#include <cassert>
#include <cstdint>

#include "failure/failure.h"

namespace a2t {

struct alignas(std::max_align_t) Arena::BlockHeader {
  BlockHeader* next;
};

Arena::~Arena() {
  while (blocks_ != nullptr) {
    BlockHeader* next = blocks_->next;
    env_.Release(blocks_);
    blocks_ = next;
  }
}

void* Arena::NewBlock(std::size_t payload_bytes) {
  if (payload_bytes > SIZE_MAX - sizeof(BlockHeader)) RaiseOutOfMemory();
  void* raw = env_.AllocateZeroed(sizeof(BlockHeader) + payload_bytes);
  if (raw == nullptr) RaiseOutOfMemory();
  assert(reinterpret_cast<std::uintptr_t>(raw) % alignof(BlockHeader) == 0);
  auto* header = static_cast<BlockHeader*>(raw);
  header->next = blocks_;
  blocks_ = header;
  return header + 1;
}

void* Arena::AllocateFromNewBlock(std::size_t bytes) {
  if (bytes > kOwnBlockAbove) return NewBlock(bytes);
  // A new block starts at max_align_t alignment, which serves every request.
  // A table that has filled one shared block is a large one and fills the
  // next, so all of its pages will be written; the first block, most of
  // which a small table never touches, and blocks of their own (perhaps a
  // command that the input never fills) are left to commit as written.
  const bool filled_one = cursor_ != nullptr;
  char* result = static_cast<char*>(NewBlock(kBlockBytes));
  if (filled_one) env_.HintPrefault(result, kBlockBytes);
  cursor_ = result + bytes;
  left_ = kBlockBytes - bytes;
  return result;
}

}  // namespace a2t
