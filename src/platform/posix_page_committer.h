// Commits announced pages of fresh memory on a thread of its own, so that
// the kernel's page allocation and zeroing for a large table runs beside the
// load instead of inside it.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_PAGE_COMMITTER_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_PAGE_COMMITTER_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace a2t::platform {

// Commits the whole pages of [memory, memory + bytes) for writing, in one
// call; without kernel support (before Linux 5.14) nothing happens.
void CommitPages(void* memory, std::size_t bytes);

class PageCommitter {
 public:
  PageCommitter() = default;
  // Waits for the ranges announced so far, then stops the thread.
  ~PageCommitter();
  PageCommitter(const PageCommitter&) = delete;
  PageCommitter& operator=(const PageCommitter&) = delete;

  // Has the range committed soon, on the committer's thread; when that
  // thread cannot be started or the queue is full, at once on the caller's.
  // Never allocates once the thread runs, and never throws.
  void Announce(void* memory, std::size_t bytes);
  // Returns once every range announced before the call is committed. Memory
  // that was announced may be released only after this.
  void WaitIdle();

 private:
  struct Range {
    void* memory;
    std::size_t bytes;
  };
  // A table announces one batch of entries and one block ahead of itself;
  // the queue has room for more than that.
  static constexpr std::size_t kQueueSize = 8;

  bool StartThread();  // with mutex_ held
  void Run();

  std::mutex mutex_;
  std::condition_variable work_;  // a range was queued, or stopping_
  std::condition_variable idle_;  // the queue ran empty
  Range queue_[kQueueSize];       // queue_[(first_ + i) % kQueueSize], i < queued_
  std::size_t first_ = 0;
  std::size_t queued_ = 0;
  bool busy_ = false;  // the thread is committing a range it took off the queue
  bool stopping_ = false;
  bool start_failed_ = false;
  std::thread thread_;
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_PAGE_COMMITTER_H_
