// A platform that fails on command, for the fault-injecting build of the
// program: it wraps the real one and makes one chosen open, read, write,
// close or allocation fail, so that the files on disk show what the
// converter leaves behind.
#ifndef ACTIONNAME2TXT_TESTS_FAULT_FAULT_ENV_H_
#define ACTIONNAME2TXT_TESTS_FAULT_FAULT_ENV_H_

#include <cstddef>
#include <cstdint>

#include "platform/env.h"

namespace a2t::fault {

struct FaultPlan {
  enum class Kind { kNone, kOpenOutput, kWrite, kClose, kAllocation, kReadFrom };
  Kind kind = Kind::kNone;
  std::size_t number = 0;             // write call (0-based), allocation (1-based) or input offset
  platform::IoCode code = 29;         // for open, write and close failures
};

// What a run did, for the test that plans the next one.
struct FaultTally {
  std::size_t allocations = 0;          // every operator new and every platform allocation
  std::size_t allocations_at_dump = 0;  // of them, those made before the dump was opened
  std::size_t writes = 0;
};

// The plan comes from A2T_FAULT, "kind:number[:code]" with kind one of
// open-output, write, close, alloc, read-from.
FaultPlan PlanFromEnvironment();

FaultTally& Tally();
// Counts one allocation; true when it is the one to fail.
bool AllocationFails();
void SetPlan(const FaultPlan& plan);

platform::Env& FaultyPlatform();

}  // namespace a2t::fault

#endif  // ACTIONNAME2TXT_TESTS_FAULT_FAULT_ENV_H_
