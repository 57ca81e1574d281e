#include "table/arena.h"

#include <cstdint>

#include "run/failure.h"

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
  auto* header = static_cast<BlockHeader*>(raw);
  header->next = blocks_;
  blocks_ = header;
  return header + 1;
}

void* Arena::AllocateFromNewBlock(std::size_t bytes) {
  if (bytes > kOwnBlockAbove) return NewBlock(bytes);
  // A new block starts at max_align_t alignment, which serves every request.
  // Shared blocks are filled front to back, so all of their pages will be
  // written; a block of its own may hold a command that the input never fills.
  char* result = static_cast<char*>(NewBlock(kBlockBytes));
  env_.WillWrite(result, kBlockBytes);
  cursor_ = result + bytes;
  left_ = kBlockBytes - bytes;
  return result;
}

}  // namespace a2t
