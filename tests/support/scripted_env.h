// An Env for tests: the input comes from memory, the output goes to memory,
// and every call is recorded. What it does not script it hands to the real
// platform. Faults come from a FaultEnv stacked on it (support/fault_env.h).
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_SCRIPTED_ENV_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_SCRIPTED_ENV_H_

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/env.h"
#include "support/env_wrapper.h"

namespace a2t::testing {

class ScriptedEnv : public EnvWrapper {
 public:
  ScriptedEnv() : EnvWrapper(platform::Env::Default()) {}

  // Input. Without input bytes the open fails with open_failure_text.
  std::optional<std::string> input;
  std::string open_failure_text = "The scripted input is missing.";
  std::size_t read_chunk = SIZE_MAX;  // at most this many bytes per read
  std::size_t reads = 0;              // read calls made
  std::size_t reads_after_end = 0;    // read calls that delivered nothing

  // Output: the bytes that reached the "disk", one entry per write call.
  std::string output;
  std::vector<std::size_t> write_sizes;
  bool output_closed = false;
  std::string last_output_name;

  // Memory. Requests above max_allocation fail, as on a small machine.
  std::size_t max_allocation = SIZE_MAX;
  std::size_t allocations = 0;
  std::size_t largest_allocation = 0;
  std::size_t LiveBlocks() const { return live_.size(); }

  // Standard error.
  std::string standard_error;

  platform::OpenedInput OpenForReading(const char* name) override;
  std::string FullPathName(const char* name) override;
  platform::OpenedOutput CreateForWriting(const char* name) override;
  void* AllocateZeroed(std::size_t bytes) override;
  void Release(void* block) override;
  void WriteStandardError(const char* bytes, std::size_t n) override;

 private:
  std::unordered_set<void*> live_;
};

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_SCRIPTED_ENV_H_
