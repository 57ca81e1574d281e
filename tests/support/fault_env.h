// A platform that fails on command: it wraps another one, the scripted
// platform in unit tests or the real one in the fault-injecting program, and
// makes one planned open, read, write, close or allocation fail.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_FAULT_ENV_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_FAULT_ENV_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/env.h"
#include "support/env_wrapper.h"

namespace a2t::testing {

struct FaultPlan {
  enum class Kind { kNone, kOpenOutput, kWrite, kClose, kAllocation, kReadFrom };

  Kind kind = Kind::kNone;
  // kWrite and kAllocation: which call fails, counting from 1. kReadFrom: the
  // input offset at and past which every read fails.
  std::size_t number = 0;
  // The failing open's, write's, close's or read's code; DefaultCode(kind)
  // if unset.
  std::optional<IoCode> code;

  static FaultPlan Of(Kind kind, std::size_t number = 0,
                      std::optional<IoCode> code = std::nullopt) {
    FaultPlan plan;
    plan.kind = kind;
    plan.number = number;
    plan.code = code;
    return plan;
  }

  IoCode Code() const { return code.value_or(DefaultCode(kind)); }
  // kIoAccessDenied for an open, kIoDiskFull for a write, kIoWriteFault for
  // a close, kIoReadFault for a read.
  static IoCode DefaultCode(Kind kind);

  // "kind[:number[:code]]", kind one of none, open-output, write, close,
  // alloc, read-from; nullopt for any other text.
  static std::optional<FaultPlan> Parse(std::string_view text);
};

class FaultEnv : public EnvWrapper {
 public:
  FaultEnv(platform::Env& target, const FaultPlan& plan) : EnvWrapper(target), plan_(plan) {}

  // Counts one allocation and tells whether it is the one planned to fail.
  // The platform's allocations count here; the fault-injecting program
  // counts every operator new here too.
  bool AllocationFails();

  std::size_t Allocations() const { return allocations_; }
  // Of them, those made before the dump's file was opened.
  std::size_t AllocationsBeforeOutput() const { return allocations_before_output_; }
  std::size_t Writes() const { return writes_; }  // attempted, the failed one included
  std::size_t FailedReads() const { return failed_reads_; }

  platform::OpenedInput OpenForReading(const char* name) override;
  platform::OpenedOutput CreateForWriting(const char* name) override;
  void* AllocateZeroed(std::size_t bytes) override;

 private:
  class FailingInput;
  class FailingOutput;

  const FaultPlan plan_;
  std::size_t allocations_ = 0;
  std::size_t allocations_before_output_ = 0;
  std::size_t writes_ = 0;
  std::size_t failed_reads_ = 0;
};

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_FAULT_ENV_H_
