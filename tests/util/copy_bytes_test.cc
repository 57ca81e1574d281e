#include "util/copy_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t {
namespace {

// Every length through several 32-byte steps, at every offset of a word:
// the copy is exact and nothing beside it is touched.
TEST(CopyBytes, CopiesExactlyNBytesAndNothingElse) {
  std::string source(400, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + 1);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t n = 0; n <= 300; ++n) {
      std::string target(offset + n + 64, '#');
      CopyBytes(target.data() + offset, source.data() + 3, n);
      const std::string expected =
          std::string(offset, '#') + source.substr(3, n) + std::string(64, '#');
      ASSERT_EQ(target, expected) << "n " << n << ", offset " << offset;
    }
  }
}

}  // namespace
}  // namespace a2t
