/*
 * Checks the report text in two layers: the pure formatter, fed a made-up code location, and the
 * function that sends the report to a platform's standard error. Formatter tests go through
 * Report, which also checks the recorded size, and compare whole strings or fixed columns. Tests
 * of the writer use a scripted platform and read back what it collected. Since the location there
 * comes from the platform, they check the text around the module name and offset and not the exact
 * digits.
 */
#include "run/failure_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "failure/failure.h"
#include "support/scripted_env.h"

namespace a2t {
namespace {

// The name is copied with its terminator, so it must fit module_name.
platform::CodeLocation At(const char* module, std::uintptr_t offset) {
  platform::CodeLocation where;
  std::strcpy(where.module_name, module);
  where.offset = offset;
  return where;
}

std::string Report(std::string_view message, std::uintptr_t offset = 0x1A2B) {
  // The message travels as a view with its own length, so a NUL inside it reaches the formatter.
  // The size check then proves that no NUL got into the finished text.
  ReportText r = FailureReportText({"EKind", message, nullptr}, At("prog", offset));
  EXPECT_EQ(r.size, std::strlen(r.text));
  return std::string(r.text, r.size);
}

TEST(FailureReportText, FillsTheTemplateWithAClosingFullStop) {
  const struct {
    std::string message;
    std::string second_line;
  } cases[] = {
      {"Disk full", "Disk full."},
      {"Ends in a stop.", "Ends in a stop."},
      {"Ends in two..", "Ends in two.."},
      {"", ""},
      {"Cannot open file \"x\"", "Cannot open file \"x\"."},
      {"I/O error 32", "I/O error 32."},
      {"blank ", "blank ."},
      {std::string("cut\0. here", 10), "cut."},
      {std::string("\0", 1), ""},
  };
  // The stop is added unless the message is empty or already ends in one. A trailing blank is
  // kept, so "blank " becomes "blank .". A NUL ends the message first: "cut\0. here" counts as
  // "cut" and gets its stop.
  for (const auto& c : cases) {
    EXPECT_EQ(Report(c.message),
              "Exception EKind in module prog at 00001A2B.\r\n" + c.second_line + "\r\n")
        << c.message;
  }
}

TEST(FailureReportText, PrintsTheOffsetAsEightUpperCaseDigits) {
  // With kind EKind and module prog the digits start at column 34 and the stop is character 43,
  // hence the fixed positions.
  EXPECT_EQ(Report("m", 0).substr(0, 43), "Exception EKind in module prog at 00000000.");
  EXPECT_EQ(Report("m", 0xABCDEF12).substr(34, 9), "ABCDEF12.");
  EXPECT_EQ(Report("m", 0xF).substr(34, 9), "0000000F.");
}

TEST(FailureReportText, IsCutAt1023Characters) {
  const std::string head = "Exception EKind in module prog at 00001A2B.\r\n";
  // The head takes 45 characters, so 975 x's plus 3 closing characters fill the limit exactly.
  const std::string exact(1023 - head.size() - 3, 'x');  // with "." and CR LF: 1,023
  EXPECT_EQ(Report(exact), head + exact + ".\r\n");

  const std::string longer(5000, 'y');
  const std::string cut = Report(longer);
  EXPECT_EQ(cut.size(), 1023u);
  // The cut falls on the finished text: 978 y's fit after the head, and the stop and the line end
  // are lost.
  EXPECT_EQ(cut, head + std::string(1023 - head.size(), 'y'));
}

TEST(ReportUnhandledFailure, WritesTheReportThenCrLfAndReturnsOne) {
  testing::ScriptedEnv env;
  const int status = ReportUnhandledFailure(env, {"EInOutError", "File access denied", nullptr});
  EXPECT_EQ(status, 1);
  const std::string expected_tail = ".\r\nFile access denied.\r\n\r\n";
  ASSERT_GE(env.standard_error.size(), expected_tail.size());
  // Only the 22 characters before the module part are compared, because a null address leaves the
  // location to the platform.
  EXPECT_EQ(env.standard_error.substr(0, 22), "Exception EInOutError ");
  EXPECT_EQ(env.standard_error.substr(env.standard_error.size() - expected_tail.size()),
            expected_tail);
}

TEST(ReportUnhandledFailure, NamesTheModuleThatHoldsTheRaiseSite) {
  testing::ScriptedEnv env;
  try {
    RaiseRangeError();
  } catch (const Exception& e) {
    // Reported inside the handler, while the caught object that supplies the texts is alive.
    ReportUnhandledFailure(env, {e.KindName(), e.Message(), e.Address()});
  }
  // This test program holds the raise site.
#ifdef _WIN32
  const std::string prefix = "Exception ERangeError in module unit_tests.exe at ";
#else
  const std::string prefix = "Exception ERangeError in module unit_tests at ";
#endif
  EXPECT_EQ(env.standard_error.substr(0, prefix.size()), prefix);
  const std::size_t at = env.standard_error.find(" at ");
  // Without this stop, npos + 4 would wrap round to a small valid position.
  ASSERT_NE(at, std::string::npos);
  const std::string digits = env.standard_error.substr(at + 4, 8);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << digits;
  EXPECT_NE(digits, "00000000");
  // 12 skips the four characters of " at " and the eight digits.
  EXPECT_EQ(env.standard_error.substr(at + 12), ".\r\nRange check error.\r\n\r\n");
}

}  // namespace
}  // namespace a2t
