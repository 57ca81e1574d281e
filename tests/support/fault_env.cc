/*
 * Turns a fault plan, often parsed from text, into failures at the platform's boundary. FaultEnv
 * answers opens and allocations itself and puts wrappers round the files that the target opens, so
 * that reads, writes and closes can fail later. The wrappers keep a reference to the FaultEnv for
 * its plan and counters, so they must not outlive it. Write and allocation counts run over the
 * whole environment, while a read offset belongs to one opened file.
 */
#include "support/fault_env.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>

namespace a2t::testing {
namespace {

using Kind = FaultPlan::Kind;

// Succeeds only if the whole text is one number in range; empty text, a leading blank or trailing
// characters fail.
bool ParseNumber(std::string_view text, auto& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

IoCode FaultPlan::DefaultCode(Kind kind) {
  switch (kind) {
    case Kind::kOpenOutput: return kIoAccessDenied;
    case Kind::kWrite: return kIoDiskFull;
    case Kind::kClose: return kIoWriteFault;
    case Kind::kReadFrom: return kIoReadFault;
    // An allocation fails by returning null, so it has no code.
    default: return kIoOk;
  }
}

// "write:3:5" gives name "write", number 3 and code 5. The number may be empty, as in "write::5",
// and stays 0, but a colon after it demands a code: "write:3:" is refused.
std::optional<FaultPlan> FaultPlan::Parse(std::string_view text) {
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"none", Kind::kNone},   {"open-output", Kind::kOpenOutput}, {"write", Kind::kWrite},
      {"close", Kind::kClose}, {"alloc", Kind::kAllocation},       {"read-from", Kind::kReadFrom}};
  const std::string_view name = text.substr(0, text.find(':'));
  const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [&](const auto& k) { return k.first == name; });
  if (kind == std::end(kKinds)) return std::nullopt;
  FaultPlan plan;
  plan.kind = kind->second;
  // Without a colon, name.size() + 1 is one more than the text holds, and remove_prefix must not
  // go past the end.
  text.remove_prefix(std::min(text.size(), name.size() + 1));
  const std::string_view number = text.substr(0, text.find(':'));
  if (!number.empty() && !ParseNumber(number, plan.number)) return std::nullopt;
  if (number.size() < text.size()) {
    IoCode code = 0;
    if (!ParseNumber(text.substr(number.size() + 1), code)) return std::nullopt;
    plan.code = code;
  }
  return plan;
}

// Reads at or past the planned offset fail with the plan's code; a read
// that would cross it stops there. Bytes that the input does not have end
// it as they would without the plan.
class FaultEnv::FailingInput final : public platform::InputFile {
 public:
  FailingInput(std::unique_ptr<platform::InputFile> real, FaultEnv& env)
      : real_(std::move(real)), env_(env) {}

  platform::ReadResult Read(void* dst, std::size_t n) override {
    const std::size_t fail_from = env_.plan_.number;
    if (pos_ >= fail_from) {
      ++env_.failed_reads_;
      return {.code = env_.plan_.Code()};
    }
    // With offset 100 and 96 bytes delivered, a read of 16 asks for 4; the next read fails.
    const platform::ReadResult read = real_->Read(dst, std::min(n, fail_from - pos_));
    pos_ += read.got;
    return read;
  }

 private:
  std::unique_ptr<platform::InputFile> real_;
  FaultEnv& env_;
  std::size_t pos_ = 0;  // bytes delivered so far
};

class FaultEnv::FailingOutput final : public platform::OutputFile {
 public:
  FailingOutput(std::unique_ptr<platform::OutputFile> real, FaultEnv& env)
      : real_(std::move(real)), env_(env) {}

  IoCode Write(const void* src, std::size_t n) override {
    const FaultPlan& plan = env_.plan_;
    // Counts first, whatever the plan, so Writes() holds for every kind. The failing write never
    // reaches the real file, and later ones pass again.
    if (++env_.writes_ == plan.number && plan.kind == Kind::kWrite) return plan.Code();
    return real_->Write(src, n);
  }

  IoCode Close() override {
    // The real file is closed even when the plan reports a failure.
    const IoCode code = real_->Close();
    return env_.plan_.kind == Kind::kClose ? env_.plan_.Code() : code;
  }

 private:
  std::unique_ptr<platform::OutputFile> real_;
  FaultEnv& env_;
};

bool FaultEnv::AllocationFails() {
  // The increment stands first so that every call is counted; number 0 matches none.
  return ++allocations_ == plan_.number && plan_.kind == Kind::kAllocation;
}

platform::OpenedInput FaultEnv::OpenForReading(const char* name) {
  platform::OpenedInput opened = target().OpenForReading(name);
  if (opened.file && plan_.kind == Kind::kReadFrom) {
    opened.file = std::make_unique<FailingInput>(std::move(opened.file), *this);
  }
  return opened;
}

platform::OpenedOutput FaultEnv::CreateForWriting(const char* name) {
  // Taken before a refusal too, so the count is there for every plan.
  allocations_before_output_ = allocations_;
  // The target is not asked, so no file is created or emptied.
  if (plan_.kind == Kind::kOpenOutput) {
    platform::OpenedOutput refused;
    refused.code = plan_.Code();
    return refused;
  }
  platform::OpenedOutput opened = target().CreateForWriting(name);
  // Wrapped under every other plan, since the wrapper also does the counting.
  if (opened.file) opened.file = std::make_unique<FailingOutput>(std::move(opened.file), *this);
  return opened;
}

void* FaultEnv::AllocateZeroed(std::size_t bytes) {
  if (AllocationFails()) return nullptr;
  return target().AllocateZeroed(bytes);
}

}  // namespace a2t::testing
