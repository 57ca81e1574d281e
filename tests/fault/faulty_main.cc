// The converter with one failure injected, as A2T_FAULT plans it
// ("kind[:number[:code]]", see support/fault_env.h). With A2T_FAULT_TALLY
// set, it also writes to that file how many allocations and writes the run
// made, so that a test can fail each of them in turn.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/env.h"
#include "run/conversion_run.h"
#include "support/fault_env.h"
#include "util/no_destructor.h"

namespace {

using a2t::testing::FaultEnv;
using a2t::testing::FaultPlan;

FaultEnv* g_faults = nullptr;  // set once the plan is read; allocations count from then on

}  // namespace

// Every allocation through operator new counts too; a planned failure goes
// the way a real one does, through the new-handler.
void* operator new(std::size_t n) {
  if (g_faults != nullptr && g_faults->AllocationFails()) {
    if (std::new_handler handler = std::get_new_handler()) handler();
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main() {
  const char* text = std::getenv("A2T_FAULT");
  const auto plan = FaultPlan::Parse(text != nullptr ? text : "none");
  if (!plan) {
    std::fprintf(stderr, "A2T_FAULT: no such plan: %s\n", text);
    return 2;
  }
  static a2t::NoDestructor<FaultEnv> faults(a2t::platform::Env::Default(), *plan);
  g_faults = &faults.get();
  const int status = a2t::RunProgram(faults.get());
  if (const char* path = std::getenv("A2T_FAULT_TALLY")) {
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%zu %zu %zu\n", g_faults->Allocations(), g_faults->AllocationsBeforeOutput(),
                   g_faults->Writes());
      std::fclose(f);
    }
  }
  return status;
}
