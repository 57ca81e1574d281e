// What a run of the converter must show: a failure report, or success.
#ifndef ACTIONNAME2TXT_TESTS_E2E_RUN_EXPECTATIONS_H_
#define ACTIONNAME2TXT_TESTS_E2E_RUN_EXPECTATIONS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/program_runner.h"

namespace a2t::testing {

#ifdef _WIN32
inline constexpr char kConverterModule[] = "actionname2txt.exe";
#else
inline constexpr char kConverterModule[] = "actionname2txt";
#endif

// The offset that a report shows after " at ", or 0 where it has none.
inline std::uint64_t ReportedOffset(const RunResult& r) {
  const std::size_t at = r.err.find(" at ");
  return at == std::string::npos ? 0 : std::strtoull(r.err.c_str() + at + 4, nullptr, 16);
}

// Every failure is raised by a check in the program, so the offset that its
// report shows lies inside the program's file.
inline void ExpectOffsetInside(const RunResult& r, const std::string& program) {
  EXPECT_GT(ReportedOffset(r), 0u) << r.err;
  EXPECT_LT(ReportedOffset(r), std::filesystem::file_size(program)) << r.err;
}

// "Exception <kind> in module <module> at XXXXXXXX." CR LF, the message line,
// an empty line on standard error, the eight digits depending on the build
// but never all zeros; nothing on standard output; exit status 1. The
// converter's own offsets are checked against its file.
inline void ExpectReport(const RunResult& r, const std::string& kind, const std::string& message,
                         const std::string& module = kConverterModule) {
  const std::string head = "Exception " + kind + " in module " + module + " at ";
  ASSERT_GE(r.err.size(), head.size() + 8) << r.err;
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
  const std::string digits = r.err.substr(head.size(), 8);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << r.err;
  EXPECT_NE(digits, "00000000") << "the failure's address lies in no module";
  if (module == kConverterModule) ExpectOffsetInside(r, ConverterPath());
  EXPECT_EQ(r.err.substr(head.size() + 8), ".\r\n" + message + "\r\n\r\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0);
}

// Exit status 0, both streams empty.
inline void ExpectSuccess(const RunResult& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_RUN_EXPECTATIONS_H_
