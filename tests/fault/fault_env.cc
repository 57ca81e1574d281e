/*
 * Wraps the real platform so that one planned operation fails while the others go through.
 * PlanFromEnvironment parses a plan, SetPlan stores it in a global, and the environment and the
 * files it hands out consult that global as they are called. Calls are numbered by the shared
 * tally, so the plan should be set before the operations it is meant to hit.
 */
#include "fault/fault_env.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/env_wrapper.h"
#include "util/no_destructor.h"

namespace a2t::fault {
namespace {

// Writes, closes and allocations look here on each call, so a new plan also reaches files already
// open. A read failure is different: its offset is fixed when the input is opened.
FaultPlan g_plan;

class FailingInput final : public platform::InputFile {
 public:
  FailingInput(std::unique_ptr<platform::InputFile> real, std::size_t fail_from)
      : real_(std::move(real)), fail_from_(fail_from) {}

  // Delivers the bytes before the chosen offset and then reports no more. With fail_from_ 10 and
  // pos_ 8, a request for 4 reads 2, and the next call returns 0.
  std::size_t Read(void* dst, std::size_t n) override {
    if (pos_ >= fail_from_) return 0;
    const std::size_t got = real_->Read(dst, std::min(n, fail_from_ - pos_));
    pos_ += got;
    return got;
  }

 private:
  std::unique_ptr<platform::InputFile> real_;
  std::size_t fail_from_;
  std::size_t pos_ = 0;
};

class FailingOutput final : public platform::OutputFile {
 public:
  explicit FailingOutput(std::unique_ptr<platform::OutputFile> real) : real_(std::move(real)) {}

  platform::IoCode Write(const void* src, std::size_t n) override {
    // Counted before the plan is checked, so number 0 is the first write and a failed write counts
    // too. The count runs across all outputs, and a failing write passes nothing on.
    const std::size_t number = Tally().writes++;
    if (g_plan.kind == FaultPlan::Kind::kWrite && number == g_plan.number) return g_plan.code;
    return real_->Write(src, n);
  }

  platform::IoCode Close() override {
    // The real file is closed first, so a planned failure still leaves it finished and released on
    // disk.
    const platform::IoCode code = real_->Close();
    if (g_plan.kind == FaultPlan::Kind::kClose) return g_plan.code;
    return code;
  }

 private:
  std::unique_ptr<platform::OutputFile> real_;
};

class FaultEnv final : public testing::EnvWrapper {
 public:
  platform::OpenedInput OpenForReading(const char* name) override {
    platform::OpenedInput opened = target().OpenForReading(name);
    if (opened.file && g_plan.kind == FaultPlan::Kind::kReadFrom) {
      opened.file = std::make_unique<FailingInput>(std::move(opened.file), g_plan.number);
    }
    return opened;
  }

  platform::OpenedOutput CreateForWriting(const char* name) override {
    // Noted before the plan is checked, so the figure is there even when the open is refused. A
    // refused open never reaches the real platform, and no file is created or truncated.
    Tally().allocations_at_dump = Tally().allocations;
    if (g_plan.kind == FaultPlan::Kind::kOpenOutput) {
      platform::OpenedOutput refused;
      refused.code = g_plan.code;
      return refused;
    }
    platform::OpenedOutput opened = target().CreateForWriting(name);
    if (opened.file) opened.file = std::make_unique<FailingOutput>(std::move(opened.file));
    return opened;
  }

  void* AllocateZeroed(std::size_t bytes) override {
    if (AllocationFails()) return nullptr;
    return target().AllocateZeroed(bytes);
  }
};

}  // namespace

// "write:2:5" gives a write failure at number 2 with code 5, while "close" alone keeps number 0
// and the default code. An unknown kind leaves the plan at kNone, so nothing fails.
FaultPlan PlanFromEnvironment() {
  FaultPlan plan;
  const char* text = std::getenv("A2T_FAULT");
  if (text == nullptr) return plan;
  const std::string plan_text = text;
  const std::size_t colon = plan_text.find(':');
  const std::string kind = plan_text.substr(0, colon);
  if (colon != std::string::npos) {
    char* end = nullptr;
    plan.number = std::strtoull(plan_text.c_str() + colon + 1, &end, 10);
    if (*end == ':') plan.code = static_cast<platform::IoCode>(std::strtol(end + 1, nullptr, 10));
  }
  if (kind == "open-output") plan.kind = FaultPlan::Kind::kOpenOutput;
  if (kind == "write") plan.kind = FaultPlan::Kind::kWrite;
  if (kind == "close") plan.kind = FaultPlan::Kind::kClose;
  if (kind == "alloc") plan.kind = FaultPlan::Kind::kAllocation;
  if (kind == "read-from") plan.kind = FaultPlan::Kind::kReadFrom;
  return plan;
}

FaultTally& Tally() {
  static FaultTally tally;
  return tally;
}

// The count goes up before the comparison, so the first allocation is number 1 and a planned 0
// never matches. It counts under every plan.
bool AllocationFails() {
  const std::size_t number = ++Tally().allocations;
  return g_plan.kind == FaultPlan::Kind::kAllocation && number == g_plan.number;
}

void SetPlan(const FaultPlan& plan) { g_plan = plan; }

platform::Env& FaultyPlatform() {
  static NoDestructor<FaultEnv> env;
  return env.get();
}

}  // namespace a2t::fault
