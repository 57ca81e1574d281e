#include "util/ascii_units.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t {
namespace {

// Every length through three steps of four units, with no unit above ASCII
// and with one at each place: the narrowing is exact, or refused, and never
// writes past the text's length.
TEST(NarrowAscii, NarrowsExactlyTheTextsThatAreAllAscii) {
  for (std::size_t n = 0; n <= 12; ++n) {
    std::u16string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char16_t>(i % 2 ? 0x7F : 'a' + i);
    std::string out(n + 8, '#');
    ASSERT_EQ(NarrowAscii(text, out.data()), out.data() + n) << "length " << n;
    std::string expected(text.begin(), text.end());
    EXPECT_EQ(out, expected + std::string(8, '#')) << "length " << n;
    for (std::size_t at = 0; at < n; ++at) {
      for (const char16_t other : {u'\x80', u'\xFF', u'\x100', u'\xD800', u'\xFFFF'}) {
        std::u16string mixed = text;
        mixed[at] = other;
        std::string scratch(n + 8, '#');
        EXPECT_EQ(NarrowAscii(mixed, scratch.data()), nullptr) << "length " << n << ", at " << at;
        EXPECT_EQ(scratch.substr(n), std::string(8, '#')) << "length " << n << ", at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace a2t
