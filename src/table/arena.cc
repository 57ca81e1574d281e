#include "table/arena.h"

#include <cstdint>
#include <utility>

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

void* Arena::TakeBlock(std::size_t payload_bytes) {
  if (payload_bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void* raw = env_.AllocateZeroed(sizeof(BlockHeader) + payload_bytes);
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->next = blocks_;
  blocks_ = header;
  return header + 1;
}

void* Arena::NewBlock(std::size_t payload_bytes) {
  void* block = TakeBlock(payload_bytes);
  if (block == nullptr) RaiseOutOfMemory();
  return block;
}

// A large table's next block is taken while this one fills and announced,
// so that the system can commit its pages in the meantime. Without memory
// for it the table goes on; the block is taken when it is needed, and
// fails then.
void Arena::PrepareNextBlock() {
  next_ = static_cast<char*>(TakeBlock(kBlockBytes));
  if (next_ != nullptr) env_.WillWrite(next_, kBlockBytes);
}

void* Arena::AllocateFromNewBlock(std::size_t bytes) {
  if (bytes > kOwnBlockAbove) return NewBlock(bytes);
  // A new block starts at max_align_t alignment, which serves every request.
  // A table that has filled one shared block is a large one and fills the
  // next ones, so all of their pages will be written; the first block, most
  // of which a small table never touches, and blocks of their own (perhaps a
  // command that the input never fills) are left to commit as written.
  const bool large_table = cursor_ != nullptr;
  char* result = std::exchange(next_, nullptr);
  if (result == nullptr) {
    result = static_cast<char*>(NewBlock(kBlockBytes));
    if (large_table) env_.WillWrite(result, kBlockBytes);
  }
  if (large_table) PrepareNextBlock();
  cursor_ = result + bytes;
  left_ = kBlockBytes - bytes;
  return result;
}

}  // namespace a2t
