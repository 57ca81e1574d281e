// Names parameterized test cases after their `what` text.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_CASE_NAME_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_CASE_NAME_H_

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace a2t::testing {

// "count cut after two bytes" becomes count_cut_after_two_bytes.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char c : std::string(info.param.what)) {
      name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
  }
};

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_CASE_NAME_H_
