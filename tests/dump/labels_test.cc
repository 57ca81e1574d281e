/*
 * Checks the texts for category codes and for secondary codes, which share numbers but not names:
 * -1 stays "-1" as a category and becomes "riding" as a secondary code. A code without a name must
 * come out in plain decimal, INT32_MIN included.
 */
#include "dump/labels.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t {
namespace {

TEST(CategoryLabel, NamesZeroToFiveAndNumbersEveryOtherCode) {
  const struct {
    std::int32_t code;
    const char* text;
  } cases[] = {
      {0, "[none]"},
      {1, "[basic]"},
      {2, "[party]"},
      {3, "[social]"},
      {4, "[pet]"},
      {5, "[summon]"},
      {6, "6"},
      {9, "9"},
      {-1, "-1"},
      {-2, "-2"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(CategoryLabel(c.code).View(), c.text) << c.code;
}

TEST(Category2Label, NamesMinusOneAndMinusTwoOnly) {
  const struct {
    std::int32_t code;
    const char* text;
  } cases[] = {
      {-1, "riding"},
      {-2, "common"},
      {-3, "-3"},
      {0, "0"},
      {1, "1"},
      {5, "5"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(Category2Label(c.code).View(), c.text) << c.code;
}

}  // namespace
}  // namespace a2t
