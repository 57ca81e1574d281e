#include "table/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "failure/failure.h"
#include "support/fault_env.h"
#include "support/scripted_env.h"

namespace a2t {
namespace {

using testing::FaultEnv;
using testing::FaultPlan;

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
  // 2000 rounds of 454 bytes fit one 1 MiB block only when the padding is
  // that of each request, not the widest alignment's.
  EXPECT_LT(requested, 1u << 20);
  EXPECT_EQ(env.allocations, 1u);
}

TEST(Arena, LargeRequestsGetBlocksOfTheirOwnAndSmallOnesKeepTheirs) {
  ScriptedEnv env;
  Arena arena(env);
  auto* small = static_cast<char*>(arena.AllocateZeroed(10, 1));
  auto* large = static_cast<char*>(arena.AllocateZeroed(300000, 2));
  auto* next = static_cast<char*>(arena.AllocateZeroed(10, 1));
  EXPECT_EQ(next, small + 10);  // the large one did not use up the shared block
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % alignof(std::max_align_t), 0u);
  EXPECT_GE(env.largest_allocation, 300000u);
}

TEST(Arena, ARequestThatDoesNotFitStartsAFreshBlockAlignedForAnyType) {
  ScriptedEnv env;
  Arena arena(env);
  while (env.allocations < 2) {
    auto* p = static_cast<char*>(arena.AllocateZeroed(100000, 1));
    if (env.allocations == 2) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    }
  }
}

TEST(Arena, MemoryThatCannotBeHadRaisesOutOfMemory) {
  ScriptedEnv env;
  FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kAllocation, 1));
  Arena arena(faults);
  EXPECT_THROW(arena.AllocateZeroed(1, 1), EOutOfMemory);
  EXPECT_EQ(env.LiveBlocks(), 0u);
}

}  // namespace
}  // namespace a2t
