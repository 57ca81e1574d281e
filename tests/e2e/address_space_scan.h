// Runs of the program under every address-space limit that lets it load.
#ifndef ACTIONNAME2TXT_TESTS_E2E_ADDRESS_SPACE_SCAN_H_
#define ACTIONNAME2TXT_TESTS_E2E_ADDRESS_SPACE_SCAN_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/program_runner.h"

namespace a2t::testing {

// The options of a run under an address-space limit of `limit` bytes.
using LimitedRun = std::function<RunOptions(std::uint64_t limit)>;

// base, with the limit set on the program's process.
inline LimitedRun WithLimit(const RunOptions& base) {
  return [base](std::uint64_t limit) {
    RunOptions options = base;
    options.address_space_limit = limit;
    return options;
  };
}

// Runs the program on `input` under every address-space limit from the one
// at which the system first loads it up to past the one at which the
// conversion succeeds: each run ends in `dump` or in the out-of-memory
// report, never by a signal, and never in a dump of other bytes.
inline void ScanAddressSpaceLimits(const LimitedRun& run_at, const std::string& dump,
                                   const std::string& input = SampleInput()) {
  TempDir dir;
  WriteWholeFile(dir.File(kInput), input);
  constexpr std::uint64_t kStep = 8 * 1024;
  constexpr std::uint64_t kPastFirstSuccess = 64 * kStep;  // limits above it are tried too
  bool loaded = false;
  std::optional<std::uint64_t> first_success;
  int reports = 0;
  for (std::uint64_t limit = 1024 * 1024;
       !first_success || limit <= *first_success + kPastFirstSuccess; limit += kStep) {
    ASSERT_LT(limit, std::uint64_t{256} << 20)
        << "no limit below 256 MiB let the conversion succeed";
    SCOPED_TRACE("address-space limit " + std::to_string(limit / 1024) + " KiB");
    WriteWholeFile(dir.File(kOutput), "earlier dump\r\n");
    // Open to the program whichever user it runs as.
    std::filesystem::permissions(dir.File(kOutput), std::filesystem::perms::all);
    const RunResult r = RunProcess(dir.path(), run_at(limit));
    // Below some limit the system's loader gives up before the program runs.
    if (!loaded && r.status == 127 && r.err.find("Exception") == std::string::npos) continue;
    loaded = true;
    ASSERT_EQ(r.signal, 0) << r.err;
    if (r.status == 0) {
      ExpectSuccess(r);
      ASSERT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
      if (!first_success) first_success = limit;
      continue;
    }
    ++reports;
    ExpectReport(r, "EOutOfMemory", "Out of memory.");
    const std::string output = ReadWholeFile(dir.File(kOutput)).value_or("<none>");
    if (output != "earlier dump\r\n") {
      EXPECT_EQ(output.size() % 128, 0u);
      EXPECT_EQ(output, dump.substr(0, output.size()));
    }
  }
  EXPECT_GT(reports, 0) << "no limit was tight enough to fail the run";
  ::testing::Test::RecordProperty("first_success_kib", std::to_string(*first_success / 1024));
}

inline bool ScanCannotRun() { return ProgramIsSanitized() || ProgramRunsWrapped(); }
inline constexpr char kScanSkipped[] =
    "the sanitizer or the wrapper needs more address space than the program";

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_ADDRESS_SPACE_SCAN_H_
