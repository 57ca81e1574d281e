// The converter with one failure injected, as A2T_FAULT plans it (see
// fault_env.h). With A2T_FAULT_TALLY set, it also writes to that file how
// many allocations and writes the run made, so that a test can fail each.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "fault/fault_env.h"
#include "run/conversion_run.h"

// Every allocation through operator new counts too; a planned failure goes
// the way a real one does, through the new-handler.
void* operator new(std::size_t n) {
  if (a2t::fault::AllocationFails()) {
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
  a2t::fault::SetPlan(a2t::fault::PlanFromEnvironment());
  const int status = a2t::RunProgram(a2t::fault::FaultyPlatform());
  if (const char* path = std::getenv("A2T_FAULT_TALLY")) {
    const a2t::fault::FaultTally& t = a2t::fault::Tally();
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%zu %zu %zu\n", t.allocations, t.allocations_at_dump, t.writes);
      std::fclose(f);
    }
  }
  return status;
}
