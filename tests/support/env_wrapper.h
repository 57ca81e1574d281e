// An Env that hands every call to another one. Test platforms derive from it
// and override only what they script.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_ENV_WRAPPER_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_ENV_WRAPPER_H_

#include "platform/env.h"

namespace a2t::testing {

// Being an Env itself, a wrapper can wrap another wrapper. An override affects calls made through
// the wrapper only: what the target calls on itself does not come back here.
class EnvWrapper : public platform::Env {
 public:
  // Keeps a reference and takes no ownership, so the target must outlive the wrapper.
  explicit EnvWrapper(platform::Env& target) : target_(target) {}

  bool Start() override { return target_.Start(); }
  platform::OpenedInput OpenForReading(const char* name) override {
    return target_.OpenForReading(name);
  }
  std::string FullPathName(const char* name) override { return target_.FullPathName(name); }
  platform::OpenedOutput CreateForWriting(const char* name) override {
    return target_.CreateForWriting(name);
  }
  // Forwarded like Release, so a block returns to the Env that made it. An override that makes
  // blocks by other means has to override both.
  void* AllocateZeroed(std::size_t bytes) override { return target_.AllocateZeroed(bytes); }
  void Release(void* block) override { target_.Release(block); }
  void HintPrefault(void* memory, std::size_t bytes) override {
    target_.HintPrefault(memory, bytes);
  }
  IoCode WideToAnsi(std::u16string_view text, std::string& out) override {
    return target_.WideToAnsi(text, out);
  }
  platform::CodeLocation LocateCode(const void* address) override {
    return target_.LocateCode(address);
  }
  void ConvertToOem(char* text) override { target_.ConvertToOem(text); }
  void WriteStandardError(const char* bytes, std::size_t n) override {
    target_.WriteStandardError(bytes, n);
  }
  bool DebuggerTakesFailures() override { return target_.DebuggerTakesFailures(); }

 protected:
  // Lets an override pass a call on once it has done its own part.
  platform::Env& target() { return target_; }

 private:
  platform::Env& target_;
};

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_ENV_WRAPPER_H_
