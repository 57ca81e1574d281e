#include "table/input_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace a2t {
namespace {

// Serves bytes in pieces of a fixed size and counts the calls.
class PiecewiseFile : public platform::InputFile {
 public:
  PiecewiseFile(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t Read(void* dst, std::size_t n) override {
    ++calls;
    const std::size_t got = std::min({n, piece_, bytes_.size() - pos_});
    std::memcpy(dst, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }
  std::size_t calls = 0;

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

TEST(InputBuffer, HandsOutEveryByteInOrderWhateverThePieces) {
  const std::string data = Pattern(3 * InputBuffer::kCapacity + 123);
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    PiecewiseFile file(data, piece);
    InputBuffer in(file);
    std::string got;
    char chunk[13];
    std::size_t n;
    while ((n = in.Take(chunk, sizeof chunk)) > 0) got.append(chunk, n);
    EXPECT_EQ(got, data) << piece;
    EXPECT_TRUE(in.Ended());
  }
}

TEST(InputBuffer, AShortTakeMeansTheEndAndTheFileIsNotAskedAgain) {
  PiecewiseFile file(Pattern(10), SIZE_MAX);
  InputBuffer in(file);
  char dst[16];
  std::memset(dst, '#', sizeof dst);
  EXPECT_EQ(in.Take(dst, 16), 10u);
  EXPECT_TRUE(in.Ended());
  const std::size_t calls = file.calls;
  EXPECT_EQ(in.Take(dst + 10, 4), 0u);
  EXPECT_EQ(in.Take(dst + 10, 1), 0u);
  EXPECT_EQ(file.calls, calls);
  // The reader lets numbers that the end cuts short keep their other bytes.
  EXPECT_EQ(std::string(dst, sizeof dst), Pattern(10) + "######");
}

TEST(InputBuffer, ATakeLargerThanTheBufferGetsEveryByte) {
  const std::string data = Pattern(5 * InputBuffer::kCapacity);
  PiecewiseFile file(data, SIZE_MAX);
  InputBuffer in(file);
  char head[3];
  ASSERT_EQ(in.Take(head, 3), 3u);
  std::string rest(data.size() - 3, '\0');
  ASSERT_EQ(in.Take(rest.data(), rest.size()), rest.size());
  EXPECT_EQ(std::string(head, 3) + rest, data);
  EXPECT_FALSE(in.Ended());
  EXPECT_EQ(in.Take(head, 1), 0u);
  EXPECT_TRUE(in.Ended());
}

}  // namespace
}  // namespace a2t
