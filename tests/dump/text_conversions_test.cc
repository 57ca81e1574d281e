/*
 * Checks the conversions behind a dump line: trimming, decimal text and wide text to 8-bit text.
 * Trimming and decimals are compared with fixed tables and with std::to_string. The WideToAnsi
 * tests put a platform of their own behind the function, since the code that platform returns
 * decides which failure is raised.
 */
#include "dump/text_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "support/expect_raise.h"
#include "support/scripted_env.h"

namespace a2t {
namespace {

using namespace std::string_literals;

// Where char is signed, 0xA0 and 0xFF are negative and would pass a plain test for 0x20 or less;
// these cases demand that they stay. Texts with a zero inside need the s suffix, or the string
// would end there.
TEST(TrimBlanks, RemovesValuesUpTo0x20AtBothEndsOnly) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {" \t\r\n\0"s, ""},
      {"\x01\x1F\x20", ""},
      {"  a b  ", "a b"},
      {"a ", "a"},
      {" a", "a"},
      {"\x21 b", "\x21 b"},
      {"\tx\0y\r\nz\t"s, "x\0y\r\nz"s},
      {"\xA0"
       "a"
       "\xA0",
       "\xA0"
       "a"
       "\xA0"},
      {"\x7F\x7F", "\x7F\x7F"},
      {" \xFF ", "\xFF"},
      {"\x21", "\x21"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(TrimBlanks(c.in)), c.out);
}

TEST(TrimBlanks, Utf16FormTestsEachCodeUnit) {
  const struct {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"", u""},
      {u"\t\0 "s, u""},
      {u" /ride ", u"/ride"},
      {u"\u00A0x\u3000", u"\u00A0x\u3000"},
      {u"\uFEFFx\uFEFF", u"\uFEFFx\uFEFF"},
      {u"\u0085\u2000\u200B", u"\u0085\u2000\u200B"},
      {u"\0a\0b\t"s, u"a\0b"s},
      {u"\xD800", u"\xD800"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::u16string(TrimBlanks(c.in)), c.out);
}

TEST(DecimalText, IsPlainAsciiForEveryValue) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {42, "42"},
      {-1, "-1"},
      {-5, "-5"},
      {10, "10"},
      {1000000000, "1000000000"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
      {INT32_MIN + 1, "-2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value).View(), c.text);
}

// Every digit count and both signs: every value up to 100,000, and around each
// power of ten and in between beyond.
TEST(DecimalText, AgreesWithTheStandardLibraryAcrossTheRange) {
  std::vector<std::int64_t> values;
  for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
    // For p = 100 this adds 99, 100, 101 and 307: both sides of the step to three digits, and a
    // value further in.
    for (const std::int64_t v : {p - 1, p, p + 1, 3 * p + 7}) values.push_back(v);
  }
  for (std::int64_t v = 0; v < INT32_MAX - 40000000; v += 40000000 + 123457) values.push_back(v);
  for (std::int64_t v = 0; v <= 100000; ++v) values.push_back(v);
  for (const std::int64_t v : values) {
    for (const std::int64_t signed_v : {v, -v}) {
      // With p = 1000000000, 3 * p + 7 is 3000000007, which no 32-bit value holds, so it is passed
      // over in both signs.
      if (signed_v < INT32_MIN || signed_v > INT32_MAX) continue;
      const auto value = static_cast<std::int32_t>(signed_v);
      ASSERT_EQ(DecimalText(value).View(), std::to_string(value)) << value;
    }
  }
}

TEST(WriteDecimalText, MakesTheTextInPlaceAndTouchesNothingPastIt) {
  for (const std::int32_t value : {0, 7, 10, -9, 99, 100, 123456, -1000000, INT32_MAX, INT32_MIN}) {
    // The longest text, "-2147483648", takes 11 of the 16 places, so at least five '#' remain to
    // betray a write past the end, a closing zero included.
    std::string room(16, '#');
    const char* end = WriteDecimalText(value, room.data());
    const std::string text = std::to_string(value);
    ASSERT_EQ(end - room.data(), static_cast<std::ptrdiff_t>(text.size())) << value;
    EXPECT_EQ(room, text + std::string(16 - text.size(), '#')) << value;
  }
}

TEST(WideToAnsi, EmptyTextConvertsToNothingWithoutAskingThePlatform) {
  testing::ScriptedEnv env;
  std::string out = "stale";
  WideToAnsi(env, u"", out);
  EXPECT_EQ(out, "");
}

// A platform whose conversion fails with the given code.
class FailingConversionEnv : public testing::ScriptedEnv {
 public:
  explicit FailingConversionEnv(IoCode code) : code_(code) {}
  IoCode WideToAnsi(std::u16string_view, std::string& out) override {
    out.clear();
    return code_;
  }

 private:
  IoCode code_;
};

TEST(WideToAnsi, AConversionThatLackedMemoryRaisesOutOfMemory) {
  FailingConversionEnv env(kIoNotEnoughMemory);
  std::string out;
  testing::ExpectRaise<EOutOfMemory>([&] { WideToAnsi(env, u"a", out); }, "Out of memory");
}

TEST(WideToAnsi, AConversionThatFailedOtherwiseRaisesItsIoError) {
  FailingConversionEnv env(kIoInvalidParameter);
  std::string out;
  try {
    WideToAnsi(env, u"a", out);
    // The checks stand in the handler, so a call that returned normally would otherwise pass
    // unnoticed.
    ADD_FAILURE() << "no failure was raised";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), kIoInvalidParameter);
    EXPECT_EQ(e.Message(), "I/O error 87");
  }
}

}  // namespace
}  // namespace a2t
