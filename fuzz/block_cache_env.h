// A platform for the fuzzers: the scripted one, except that the blocks of
// memory that a table gives back are kept, zeroed again, for the next table.
// A fresh megabyte from the sanitizer's allocator for every execution, and
// its return to quarantine, took a third of a fuzzer's time.
#ifndef ACTIONNAME2TXT_FUZZ_BLOCK_CACHE_ENV_H_
#define ACTIONNAME2TXT_FUZZ_BLOCK_CACHE_ENV_H_

#include <cstddef>
#include <cstring>
#include <unordered_map>

#include "support/env_wrapper.h"

namespace a2t::fuzz {

class BlockCacheEnv final : public testing::EnvWrapper {
 public:
  explicit BlockCacheEnv(platform::Env& target) : EnvWrapper(target) {}

  void* AllocateZeroed(std::size_t bytes) override {
    Blocks& cache = Cache();
    const auto kept = cache.kept.find(bytes);
    if (kept != cache.kept.end()) {
      void* block = kept->second;
      cache.kept.erase(kept);
      cache.kept_bytes -= bytes;
      return block;
    }
    void* block = target().AllocateZeroed(bytes);
    if (block != nullptr) cache.sizes[block] = bytes;
    return block;
  }

  // Blocks beyond the cache's bound go back to the target.
  void Release(void* block) override {
    Blocks& cache = Cache();
    const std::size_t bytes = cache.sizes.at(block);
    if (cache.kept_bytes + bytes > kMaxKeptBytes) {
      cache.sizes.erase(block);
      target().Release(block);
      return;
    }
    std::memset(block, 0, bytes);
    cache.kept.emplace(bytes, block);
    cache.kept_bytes += bytes;
  }

 private:
  static constexpr std::size_t kMaxKeptBytes = 16 << 20;

  struct Blocks {
    std::unordered_multimap<std::size_t, void*> kept;  // zeroed, by size
    std::size_t kept_bytes = 0;
    std::unordered_map<void*, std::size_t> sizes;  // every block handed out and not returned
  };
  static Blocks& Cache() {
    static Blocks* const blocks = new Blocks();  // outlives every execution
    return *blocks;
  }
};

}  // namespace a2t::fuzz

#endif  // ACTIONNAME2TXT_FUZZ_BLOCK_CACHE_ENV_H_
