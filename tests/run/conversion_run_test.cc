#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/dump_lines.h"
#include "support/program_runner.h"
#include "support/scripted_env.h"
#include "tools/table_bytes.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace a2t {
namespace {

using testing::ScriptedEnv;

// A scripted platform whose input, once asked for, throws what the test
// gives; the report names a fixed module, so that its text is known whole.
class ThrowingEnv : public ScriptedEnv {
 public:
  explicit ThrowingEnv(std::function<void()> raise) : raise_(std::move(raise)) {}

  platform::OpenedInput OpenForReading(const char* name) override {
    if (raise_) raise_();
    return ScriptedEnv::OpenForReading(name);
  }
  platform::CodeLocation LocateCode(const void* address) override {
    located = address;
    platform::CodeLocation where;
    std::strcpy(where.module_name, "prog");
    where.offset = address != nullptr ? 0x10 : 0;
    return where;
  }

  std::optional<const void*> located;  // the address that the report asked about, once asked

 private:
  std::function<void()> raise_;
};

TEST(RunProgram, AConversionThatCompletesExitsWithZeroAndReportsNothing) {
  ThrowingEnv env(nullptr);
  env.input = tools::EncodeFile(1, {testing::RideRecord(7)});
  EXPECT_EQ(RunProgram(env), 0);
  EXPECT_EQ(env.output, testing::RideLine(7));
  EXPECT_EQ(env.standard_error, "");
}

TEST(RunProgram, AFailureOfOursIsReportedAtItsRaiseSite) {
  ThrowingEnv env(nullptr);  // no input: the open fails
  EXPECT_EQ(RunProgram(env), 1);
  ASSERT_TRUE(env.located);
  EXPECT_NE(*env.located, nullptr);
  EXPECT_EQ(env.standard_error,
            "Exception EFOpenError in module prog at 00000010.\r\n"
            "Cannot open file \"/scripted/actionname-e.dat\". The scripted input is missing.\r\n"
            "\r\n");
}

// Failures that the program did not raise, thrown by the library or by
// another's code, end the run in the same report, with no raise site.
TEST(RunProgram, AFailureThatIsNotOursIsReportedByWhatItIs) {
  const struct {
    const char* what;
    std::function<void()> raise;
    std::string report;
  } cases[] = {
      {"a standard exception", [] { throw std::runtime_error("not ours"); },
       "Exception Exception in module prog at 00000000.\r\nnot ours.\r\n\r\n"},
      {"the library's lack of memory", [] { throw std::bad_alloc(); },
       "Exception EOutOfMemory in module prog at 00000000.\r\nOut of memory.\r\n\r\n"},
      {"no exception class at all", [] { throw 42; },
       "Exception Exception in module prog at 00000000.\r\nUnknown exception.\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ThrowingEnv env(c.raise);
    EXPECT_EQ(RunProgram(env), 1);
    ASSERT_TRUE(env.located);
    EXPECT_EQ(*env.located, nullptr);
    EXPECT_EQ(env.standard_error, c.report);
  }
}

#ifndef _WIN32
void* volatile g_taken = nullptr;  // the last block taken, so that no allocation is elided

// Takes every bit of memory that the process can get, then runs the program.
[[noreturn]] void RunWithNoMemoryLeft() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_AS, &none);
  for (std::size_t size = std::size_t{1} << 20; size >= 16; size /= 2) {
    for (void* p = std::malloc(size); p != nullptr; p = std::malloc(size)) g_taken = p;
  }
  std::exit(RunProgram(platform::Env::Default()));
}

// Not even the memory held back for the failure can be had: the report is
// written all the same, and the status is 1. AddressSanitizer cannot run
// without address space of its own.
TEST(RunProgramDeathTest, MemoryGoneBeforeAnythingIsHeldBackIsStillReported) {
  if (testing::ProgramIsSanitized()) GTEST_SKIP() << "the sanitizer needs address space to run";
  EXPECT_EXIT(RunWithNoMemoryLeft(), ::testing::ExitedWithCode(1),
              "^Exception EOutOfMemory in module [^ ]+ at [0-9A-F]{8}\\.\r\n"
              "Out of memory\\.\r\n\r\n$");
}
#endif

}  // namespace
}  // namespace a2t
