#include "support/scripted_env.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace a2t::testing {
namespace {

class ScriptedInput final : public platform::InputFile {
 public:
  explicit ScriptedInput(ScriptedEnv& env) : env_(env) {}

  std::size_t Read(void* dst, std::size_t n) override {
    ++env_.reads;
    const std::string& bytes = *env_.input;
    if (pos_ >= env_.fail_reads_from || pos_ >= bytes.size()) {
      ++env_.reads_after_end;
      return 0;
    }
    std::size_t got = std::min({n, env_.read_chunk, bytes.size() - pos_});
    if (env_.fail_reads_from != SIZE_MAX) got = std::min(got, env_.fail_reads_from - pos_);
    std::memcpy(dst, bytes.data() + pos_, got);
    pos_ += got;
    return got;
  }

 private:
  ScriptedEnv& env_;
  std::size_t pos_ = 0;
};

class ScriptedOutput final : public platform::OutputFile {
 public:
  explicit ScriptedOutput(ScriptedEnv& env) : env_(env) {}

  platform::IoCode Write(const void* src, std::size_t n) override {
    const std::size_t number = env_.write_sizes.size();
    env_.write_sizes.push_back(n);
    if (number == env_.fail_write_number) return env_.fail_write_code;
    env_.output.append(static_cast<const char*>(src), n);
    return platform::kIoOk;
  }

  platform::IoCode Close() override {
    env_.output_open = false;
    env_.output_closed = true;
    return env_.fail_close_code;
  }

 private:
  ScriptedEnv& env_;
};

}  // namespace

platform::OpenedInput ScriptedEnv::OpenForReading(const char* name) {
  last_input_name = name;
  platform::OpenedInput opened;
  if (!input) {
    opened.failure_text = open_failure_text;
    return opened;
  }
  opened.file = std::make_unique<ScriptedInput>(*this);
  return opened;
}

std::string ScriptedEnv::FullPathName(const char* name) { return std::string("/scripted/") + name; }

platform::OpenedOutput ScriptedEnv::CreateForWriting(const char* name) {
  last_output_name = name;
  platform::OpenedOutput opened;
  if (fail_open_code != platform::kIoOk) {
    opened.code = fail_open_code;
    return opened;
  }
  output.clear();
  output_open = true;
  opened.file = std::make_unique<ScriptedOutput>(*this);
  return opened;
}

void* ScriptedEnv::AllocateZeroed(std::size_t bytes) {
  ++allocations;
  largest_allocation = std::max(largest_allocation, bytes);
  const bool fail = allocations == fail_allocation_number || bytes > max_allocation;
  if (fail) return nullptr;
  void* block = std::calloc(1, bytes);
  if (block != nullptr) live_.insert(block);
  return block;
}

void ScriptedEnv::Release(void* block) {
  live_.erase(block);
  std::free(block);
}

void ScriptedEnv::WillWrite(void* memory, std::size_t bytes) {
  will_write.push_back({memory, bytes});
  EnvWrapper::WillWrite(memory, bytes);
}

void ScriptedEnv::WriteStandardError(const char* bytes, std::size_t n) {
  standard_error.append(bytes, n);
}

}  // namespace a2t::testing
