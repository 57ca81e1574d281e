#include "table/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "run/failure.h"
#include "support/scripted_env.h"

namespace a2t {
namespace {

using testing::ScriptedEnv;

struct Request {
  std::size_t bytes;
  std::size_t align;
};

// Requests of mixed sizes and alignments, as a table's strings and lists
// make them, come back aligned, zeroed and disjoint, and share blocks.
TEST(Arena, PacksMixedRequestsByTheirOwnAlignment) {
  ScriptedEnv env;
  Arena arena(env);
  const std::vector<Request> pattern = {{1, 1}, {3, 1}, {6, 2},  {8, 4}, {136, 8}, {17, 1},
                                        {2, 2}, {5, 1}, {12, 4}, {0, 1}, {255, 1}, {9, 16}};
  std::vector<std::pair<char*, std::size_t>> taken;
  std::size_t requested = 0;
  for (int round = 0; round < 2000; ++round) {
    for (const Request& r : pattern) {
      auto* p = static_cast<char*>(arena.AllocateZeroed(r.bytes, r.align));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % r.align, 0u) << r.bytes << "/" << r.align;
      EXPECT_TRUE(std::all_of(p, p + r.bytes, [](char c) { return c == 0; }));
      std::memset(p, 0xA5, r.bytes);  // a later overlapping request would not be zero
      taken.emplace_back(p, r.bytes);
      requested += r.bytes;
    }
  }
  std::sort(taken.begin(), taken.end());
  for (std::size_t i = 1; i < taken.size(); ++i) {
    ASSERT_LE(taken[i - 1].first + taken[i - 1].second, taken[i].first);
  }
  // 2000 rounds of 454 bytes fit a handful of 1 MiB blocks only when the
  // padding is that of each request, not the widest alignment's.
  EXPECT_LT(requested, 1u << 20);
  EXPECT_EQ(env.allocations, 1u);
}

TEST(Arena, LargeRequestsGetBlocksOfTheirOwnAndSmallOnesKeepTheirs) {
  ScriptedEnv env;
  Arena arena(env);
  auto* small = static_cast<char*>(arena.AllocateZeroed(10, 1));
  auto* large = static_cast<char*>(arena.AllocateZeroed(300000, 2));
  auto* next = static_cast<char*>(arena.AllocateZeroed(10, 1));
  EXPECT_EQ(env.allocations, 2u);
  EXPECT_EQ(next, small + 10);  // the large one did not use up the shared block
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % alignof(std::max_align_t), 0u);
  EXPECT_GE(env.largest_allocation, 300000u);
}

TEST(Arena, ARequestThatDoesNotFitStartsAFreshBlock) {
  ScriptedEnv env;
  Arena arena(env);
  auto* first = static_cast<char*>(arena.AllocateZeroed(100000, 1));
  for (int i = 1; i < 10; ++i) {  // ten fit a 1 MiB block
    EXPECT_EQ(arena.AllocateZeroed(100000, 1), first + 100000 * i);
  }
  EXPECT_EQ(env.allocations, 1u);
  auto* eleventh = static_cast<char*>(arena.AllocateZeroed(100000, 1));
  EXPECT_NE(eleventh, first + 1000000);  // the eleventh does not
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(eleventh) % alignof(std::max_align_t), 0u);
}

// Fills the arena's current shared block with 200,000-byte requests and
// returns the request that starts the next block.
char* StartNextBlock(Arena& arena) {
  char* start = static_cast<char*>(arena.AllocateZeroed(200000, 1));
  for (;;) {
    auto* p = static_cast<char*>(arena.AllocateZeroed(200000, 1));
    if (p != start + 200000) return p;
    start = p;
  }
}

// A second shared block means a large table, which will fill it and more:
// it is announced for writing whole, and the block after it is taken ahead
// and announced too, so that its pages can be committed while this one
// fills. The first block, which a small table hardly touches, and blocks of
// their own, perhaps commands that the input never fills, are not.
TEST(Arena, SharedBlocksAfterTheFirstAreAnnouncedWithTheNextOneAhead) {
  ScriptedEnv env;
  Arena arena(env);
  arena.AllocateZeroed(300000, 2);
  arena.AllocateZeroed(10, 1);  // the first shared block
  EXPECT_TRUE(env.will_write.empty());
  char* second = StartNextBlock(arena);
  ASSERT_EQ(env.will_write.size(), 2u);
  EXPECT_EQ(env.will_write[0].start, second);
  EXPECT_EQ(env.will_write[0].bytes, std::size_t{1} << 20);
  EXPECT_EQ(env.will_write[1].bytes, std::size_t{1} << 20);
  const std::size_t taken = env.allocations;
  char* third = StartNextBlock(arena);
  EXPECT_EQ(third, env.will_write[1].start);  // the block taken ahead
  ASSERT_EQ(env.will_write.size(), 3u);       // and the next one after it
  EXPECT_EQ(env.allocations, taken + 1);
}

TEST(Arena, ANextBlockThatCannotBeHadIsNoFailureUntilItIsNeeded) {
  ScriptedEnv env;
  env.fail_allocation_number = 3;  // the block ahead of the second
  Arena arena(env);
  arena.AllocateZeroed(10, 1);
  StartNextBlock(arena);
  EXPECT_EQ(env.allocations, 3u);
  EXPECT_EQ(env.will_write.size(), 1u);
  StartNextBlock(arena);  // taken now, and the next one ahead of it
  EXPECT_EQ(env.allocations, 5u);
  env.fail_allocation_number = 6;
  EXPECT_NO_THROW(StartNextBlock(arena));  // the block ahead was there
  env.fail_allocation_number = 7;
  EXPECT_THROW(StartNextBlock(arena), EOutOfMemory);
}

TEST(Arena, MemoryThatCannotBeHadRaisesOutOfMemory) {
  ScriptedEnv env;
  env.fail_allocation_number = 1;
  Arena arena(env);
  EXPECT_THROW(arena.AllocateZeroed(1, 1), EOutOfMemory);
  EXPECT_EQ(env.LiveBlocks(), 0u);
}

}  // namespace
}  // namespace a2t
