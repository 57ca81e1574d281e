// The bundled sample is what the project's generator makes, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/program_runner.h"

namespace a2t::testing {
namespace {

TEST(BundledSample, IsWhatTheGeneratorMakes) {
  TempDir dir;
  RunOptions options;
  options.program = A2T_GENERATOR_PATH;
  options.args = {dir.File(kInput)};
  ExpectSuccess(RunProcess(dir.path(), options));
  EXPECT_EQ(ReadWholeFile(dir.File(kInput)), SampleInput());
}

}  // namespace
}  // namespace a2t::testing
