/*
 * Plays the input from a string and gathers output, allocation counts and error text in members
 * that a test sets before the run and reads after it. The file objects hold only a reference to
 * the env that opened them, so the env must outlive them, while what they recorded stays readable
 * once they are gone.
 */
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

  platform::ReadResult Read(void* dst, std::size_t n) override {
    ++env_.reads;
    const std::string& bytes = *env_.input;
    // Counted apart, so that a test can tell whether a reader asks again after the end.
    if (pos_ >= bytes.size()) {
      ++env_.reads_after_end;
      return {};
    }
    // Ten bytes read with n of 8 and a read_chunk of 4 arrive as 4, 4 and 2.
    const std::size_t got = std::min({n, env_.read_chunk, bytes.size() - pos_});
    std::memcpy(dst, bytes.data() + pos_, got);
    pos_ += got;
    return {.got = got};
  }

 private:
  ScriptedEnv& env_;
  std::size_t pos_ = 0;
};

class ScriptedOutput final : public platform::OutputFile {
 public:
  explicit ScriptedOutput(ScriptedEnv& env) : env_(env) {}

  IoCode Write(const void* src, std::size_t n) override {
    env_.write_sizes.push_back(n);
    env_.output.append(static_cast<const char*>(src), n);
    return kIoOk;
  }

  IoCode Close() override {
    env_.output_closed = true;
    return kIoOk;
  }

 private:
  ScriptedEnv& env_;
};

}  // namespace

platform::OpenedInput ScriptedEnv::OpenForReading(const char*) {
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
  // A new file drops the earlier one's bytes, but write_sizes and output_closed carry over.
  output.clear();
  opened.file = std::make_unique<ScriptedOutput>(*this);
  return opened;
}

void* ScriptedEnv::AllocateZeroed(std::size_t bytes) {
  ++allocations;
  largest_allocation = std::max(largest_allocation, bytes);
  // A refused request is already counted, so largest_allocation may exceed max_allocation.
  if (bytes > max_allocation) return nullptr;
  void* block = std::calloc(1, bytes);
  if (block != nullptr) live_.insert(block);
  return block;
}

void ScriptedEnv::Release(void* block) {
  live_.erase(block);
  std::free(block);
}

void ScriptedEnv::WriteStandardError(const char* bytes, std::size_t n) {
  standard_error.append(bytes, n);
}

}  // namespace a2t::testing
