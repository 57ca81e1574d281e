// What a failure report on standard error must read.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_REPORT_TEXT_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_REPORT_TEXT_H_

#include <gtest/gtest.h>

#include <string>

namespace a2t::testing {

// "Exception <kind> in module <module> at XXXXXXXX." CR LF, the message line,
// an empty line; the eight hexadecimal digits depend on the build.
inline void ExpectReportText(const std::string& err, const std::string& kind,
                             const std::string& message, const std::string& module) {
  const std::string head = "Exception " + kind + " in module " + module + " at ";
  ASSERT_GE(err.size(), head.size() + 8) << err;
  EXPECT_EQ(err.substr(0, head.size()), head) << err;
  const std::string digits = err.substr(head.size(), 8);
  EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << err;
  EXPECT_EQ(err.substr(head.size() + 8), ".\r\n" + message + "\r\n\r\n");
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_REPORT_TEXT_H_
