/*
 * Checks that announced memory ranges are resident once the committer is idle. Each test maps
 * untouched memory, hands ranges of it over and counts resident pages through mincore. Where the
 * kernel lacks the advice that this relies on, the tests skip.
 */
#include "platform/posix_page_committer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace a2t::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Fresh anonymous memory, none of it committed yet.
class FreshMemory {
 public:
  explicit FreshMemory(std::size_t bytes) : bytes_(bytes) {
    memory_ = static_cast<char*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~FreshMemory() { munmap(memory_, bytes_); }
  char* get() const { return memory_; }

  // How many of its pages are resident.
  std::size_t ResidentPages() const {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in_core(bytes_ / page);
    // mincore fills one byte per page. A failed call counts as no resident page, which the checks
    // after committing then report as a mismatch.
    if (mincore(memory_, bytes_, in_core.data()) != 0) return 0;
    std::size_t resident = 0;
    // Only the lowest bit of each byte tells residency; the others are reserved.
    for (const unsigned char c : in_core) resident += c & 1;
    return resident;
  }
  std::size_t Pages() const { return bytes_ / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

 private:
  char* memory_;
  std::size_t bytes_;
};

// The headers may know the advice while the running kernel refuses it, so it is tried on a real
// mapping.
bool KernelCommitsOnAdvice() {
#ifdef MADV_POPULATE_WRITE
  FreshMemory probe(kMiB);
  return madvise(probe.get(), kMiB, MADV_POPULATE_WRITE) == 0;
#else
  return false;
#endif
}

TEST(PageCommitter, AnnouncedRangesAreCommittedByTheTimeItIsIdle) {
  if (!KernelCommitsOnAdvice()) GTEST_SKIP() << "the kernel cannot commit pages on advice";
  FreshMemory memory(8 * kMiB);
  ASSERT_EQ(memory.ResidentPages(), 0u);
  // Declared after the memory, the committer is destroyed before the mapping goes away.
  PageCommitter committer;
  for (std::size_t at = 0; at < 8 * kMiB; at += kMiB) committer.Announce(memory.get() + at, kMiB);
  committer.WaitIdle();
  EXPECT_EQ(memory.ResidentPages(), memory.Pages());
  // This read must follow the count, since touching a page would itself make it resident.
  EXPECT_EQ(memory.get()[8 * kMiB - 1], 0);  // committed, still zero
}

TEST(PageCommitter, MoreRangesThanItsQueueHoldsAreCommittedToo) {
  if (!KernelCommitsOnAdvice()) GTEST_SKIP() << "the kernel cannot commit pages on advice";
  const std::size_t ranges = 40;
  FreshMemory memory(ranges * 64 * 1024);
  PageCommitter committer;
  for (std::size_t i = 0; i < ranges; ++i)
    committer.Announce(memory.get() + i * 64 * 1024, 64 * 1024);
  committer.WaitIdle();
  EXPECT_EQ(memory.ResidentPages(), memory.Pages());
}

TEST(PageCommitter, OnlyWholePagesAreAdvised) {
  if (!KernelCommitsOnAdvice()) GTEST_SKIP() << "the kernel cannot commit pages on advice";
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  FreshMemory memory(4 * page);
  // With 4096-byte pages the range covers bytes 1 to 8192: part of page 0, all of page 1 (4096 to
  // 8191) and one byte of page 2.
  CommitPages(memory.get() + 1, 2 * page);  // the second page only lies whole inside
  EXPECT_EQ(memory.ResidentPages(), 1u);
}

}  // namespace
}  // namespace a2t::platform
