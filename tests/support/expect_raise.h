// Checks that a piece of the program raises one failure kind with one
// message, as the run's outermost handler would find it.
#ifndef ACTIONNAME2TXT_TESTS_SUPPORT_EXPECT_RAISE_H_
#define ACTIONNAME2TXT_TESTS_SUPPORT_EXPECT_RAISE_H_

#include <gtest/gtest.h>

#include <string>

namespace a2t::testing {

// Runs action, which must raise a failure of kind Kind whose message is
// message. A failure of another kind escapes, and the test reports it.
template <class Kind, class Action>
void ExpectRaise(Action&& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no failure was raised";
  } catch (const Kind& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_SUPPORT_EXPECT_RAISE_H_
