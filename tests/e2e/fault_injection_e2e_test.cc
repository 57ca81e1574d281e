// Failures injected into a real run, one at a time, at every point where the
// converter opens, writes or closes the dump, reads the input, or allocates:
// each must be reported, end the run with status 1, and leave the files as
// the converter promises.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/program_runner.h"

namespace a2t::testing {
namespace {

// Runs a separate program, which takes the fault to inject from its environment, over the bundled
// sample and an earlier dump. A fault is a kind with an optional position and code, and each run
// leaves a tally for the test to read back. A run with the fault "none" gives the count that
// bounds the allocation loop, while the expected writes follow from the dump's size in blocks of
// 128 bytes.
const char kModule[] = "actionname2txt_faulty";
const std::string kEarlierDump = "an earlier dump\r\n";

struct Tally {
  std::size_t allocations = 0;
  // Splits the allocations in two: a failure up to this count must leave the earlier dump, a later
  // one may have begun to replace it.
  std::size_t allocations_at_dump = 0;
  std::size_t writes = 0;
};

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteWholeFile(dir_.File(kInput), SampleInput());
    WriteWholeFile(dir_.File(kOutput), kEarlierDump);
  }

  RunResult Run(const std::string& fault) {
    RunOptions options;
    options.program = A2T_FAULTY_PROGRAM_PATH;
    options.environment.push_back("A2T_FAULT=" + fault);
    options.environment.push_back("A2T_FAULT_TALLY=" + tally_dir_.File("tally"));
    return RunProcess(dir_.path(), options);
  }

  Tally LastTally() const {
    Tally t;
    std::ifstream in(tally_dir_.File("tally"));
    in >> t.allocations >> t.allocations_at_dump >> t.writes;
    return t;
  }

  // The placeholder keeps a missing dump apart from an empty one, which a failed first write is
  // expected to leave.
  std::string Output() const { return ReadWholeFile(dir_.File(kOutput)).value_or("<none>"); }

  TempDir dir_;
  TempDir tally_dir_;
};

TEST_F(FaultInjection, WithoutAFaultTheRunIsTheProgramsOwn) {
  ExpectSuccess(Run("none"));
  EXPECT_EQ(Output(), SampleDump());
  const Tally t = LastTally();
  // The division rounds up, so a short last block counts as a write: 300 bytes would give (300 +
  // 127) / 128 = 3.
  EXPECT_EQ(t.writes, (SampleDump().size() + 127) / 128);
  EXPECT_GT(t.allocations_at_dump, 0u);
}

TEST_F(FaultInjection, AFailedOpenOfTheDumpIsReportedWithItsCode) {
  ExpectReport(Run("open-output"), "EInOutError", "File access denied.", kModule);
  ExpectReport(Run("open-output:0:3"), "EInOutError", "Invalid filename.", kModule);
}

TEST_F(FaultInjection, AFailedWriteLeavesTheBlocksBeforeIt) {
  const std::string dump = SampleDump();
  const std::size_t writes = (dump.size() + 127) / 128;  // the last is the close's
  for (std::size_t k = 0; k < writes; ++k) {
    SCOPED_TRACE("write " + std::to_string(k));
    ExpectReport(Run("write:" + std::to_string(k + 1)), "EInOutError", "Disk full.", kModule);
    // With k = 2 the third write fails and the first 256 bytes stay; with k = 0 the file is empty,
    // the earlier dump being already gone.
    EXPECT_EQ(Output(), dump.substr(0, 128 * k));
    EXPECT_EQ(LastTally().writes, k + 1) << "nothing is written past a failed write";
  }
}

TEST_F(FaultInjection, AFailedCloseOfTheHandleKeepsTheWholeDump) {
  ExpectReport(Run("close"), "EInOutError", "I/O error 29.", kModule);
  EXPECT_EQ(Output(), SampleDump());
}

// A read that fails is no end of the input: the load stops with the read's
// code, and the earlier dump is left as it was.
TEST_F(FaultInjection, AReadThatFailsIsReportedWithItsCodeAndLeavesTheEarlierDump) {
  const std::string input = SampleInput();
  for (std::size_t offset : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{100},
                             std::size_t{1001}, input.size() - 1}) {
    SCOPED_TRACE("reads fail from byte " + std::to_string(offset));
    const RunResult r = Run("read-from:" + std::to_string(offset));
    ExpectReport(r, "EInOutError", "I/O error 30.", kModule);
    ExpectOffsetInside(r, A2T_FAULTY_PROGRAM_PATH);
    EXPECT_EQ(Output(), kEarlierDump);
  }
  // The last number sets the code: 5 gives the text of a denied access in place of the default I/O
  // error 30.
  ExpectReport(Run("read-from:100:5"), "EInOutError", "File access denied.", kModule);
  EXPECT_EQ(Output(), kEarlierDump);
}

TEST_F(FaultInjection, EveryAllocationThatFailsIsOutOfMemory) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "the wrapper replaces the program's operator new";
  ExpectSuccess(Run("none"));
  const Tally clean = LastTally();
  const std::string dump = SampleDump();
  ASSERT_GT(clean.allocations, clean.allocations_at_dump);
  for (std::size_t n = 1; n <= clean.allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(clean.allocations));
    // A round that fails late replaces the dump, so each one needs the earlier dump put back
    // before its check means anything.
    WriteWholeFile(dir_.File(kOutput), kEarlierDump);
    const RunResult r = Run("alloc:" + std::to_string(n));
    ExpectReport(r, "EOutOfMemory", "Out of memory.", kModule);
    ExpectOffsetInside(r, A2T_FAULTY_PROGRAM_PATH);
    const std::string output = Output();
    if (n <= clean.allocations_at_dump) {
      EXPECT_EQ(output, kEarlierDump) << "a failed load leaves the earlier dump";
    } else {
      // Only whole blocks, perhaps none, may be left: a partly filled block must not reach the
      // file once an allocation has failed.
      EXPECT_EQ(output.size() % 128, 0u);
      EXPECT_EQ(output, dump.substr(0, output.size()));
    }
  }
}

}  // namespace
}  // namespace a2t::testing
