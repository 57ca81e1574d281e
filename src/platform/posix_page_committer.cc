/*
 * Hands memory ranges through a fixed ring to one worker thread, which asks the kernel to populate
 * their pages. Announce adds at the tail and starts the thread on first use; Run takes from the
 * head. The ring and its flags are guarded by mutex_, which Run releases while it commits, so
 * waiters need busy_ as well as an empty queue to know that the work is done.
 */
#include "platform/posix_page_committer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <system_error>

namespace a2t::platform {

void CommitPages(void* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Only whole pages can be advised. Kernels before 5.14 refuse the advice;
  // the pages then fault in one at a time as they are written.
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  // Rounded inwards: with 4096-byte pages, 10000 bytes from address 5000 give 8192 to 12288, one
  // page. A range without a whole page leaves end at or below first.
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  static_cast<void>(memory);
  static_cast<void>(bytes);
#endif
}

PageCommitter::~PageCommitter() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queued_ == 0 && !busy_; });
    stopping_ = true;
  }
  work_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void PageCommitter::Announce(void* memory, std::size_t bytes) {
  {
    std::unique_lock lock(mutex_);
    if (queued_ < kQueueSize && StartThread()) {
      queue_[(first_ + queued_) % kQueueSize] = {memory, bytes};
      ++queued_;
      lock.unlock();
      work_.notify_one();
      return;
    }
  }
  CommitPages(memory, bytes);
}

void PageCommitter::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queued_ == 0 && !busy_; });
}

bool PageCommitter::StartThread() {
  if (thread_.joinable()) return true;
  if (start_failed_) return false;
  try {
    thread_ = std::thread([this] { Run(); });
    return true;
  } catch (const std::system_error&) {  // no thread to be had
  } catch (const std::bad_alloc&) {     // no memory for its state
  }
  // Remembered, so that later announcements commit directly without trying for a thread again.
  start_failed_ = true;
  return false;
}

void PageCommitter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return queued_ > 0 || stopping_; });
    if (queued_ == 0) return;
    const Range range = queue_[first_];
    first_ = (first_ + 1) % kQueueSize;
    --queued_;
    // Set under the same lock that took the range off, so no waiter sees an empty queue with the
    // commit still ahead.
    busy_ = true;
    lock.unlock();
    CommitPages(range.memory, range.bytes);
    lock.lock();
    busy_ = false;
    if (queued_ == 0) idle_.notify_all();
  }
}

}  // namespace a2t::platform
