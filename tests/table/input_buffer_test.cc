#include "table/input_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "failure/failure.h"

namespace a2t {
namespace {

// Serves bytes in pieces of a fixed size and counts the calls. Reads at or
// past fail_from fail with failure_code; a read that would cross it stops
// there.
class PiecewiseFile : public platform::InputFile {
 public:
  PiecewiseFile(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  platform::ReadResult Read(void* dst, std::size_t n) override {
    ++calls;
    if (pos_ >= fail_from) return {.code = failure_code};
    const std::size_t got = std::min({n, piece_, bytes_.size() - pos_, fail_from - pos_});
    std::memcpy(dst, bytes_.data() + pos_, got);
    pos_ += got;
    return {.got = got};
  }
  std::size_t calls = 0;
  std::size_t fail_from = SIZE_MAX;
  IoCode failure_code = kIoReadFault;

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

// A failed read is no end of the input: it raises with the read's code,
// wherever it falls, and the bytes that came before it were handed out.
TEST(InputBuffer, AReadThatFailsRaisesEInOutErrorWithItsCode) {
  const struct {
    const char* name;
    std::size_t fail_from;
    std::size_t first_take;   // taken before the take that meets the failure
    std::size_t second_take;  // the take that meets it
    std::size_t piece;
  } cases[] = {
      {"the first read", 0, 0, 4, SIZE_MAX},
      {"a refill in the middle of a take", InputBuffer::kCapacity, InputBuffer::kCapacity - 2, 4,
       SIZE_MAX},
      {"a refill at a take's start", InputBuffer::kCapacity, InputBuffer::kCapacity, 1, SIZE_MAX},
      {"a read after short pieces", 10, 9, 4, 3},
      {"a take larger than the buffer, at its first direct read", InputBuffer::kCapacity, 3,
       4 * InputBuffer::kCapacity, SIZE_MAX},
      {"a take larger than the buffer, after part of it arrived", InputBuffer::kCapacity + 100, 3,
       4 * InputBuffer::kCapacity, SIZE_MAX},
  };
  const std::string data = Pattern(5 * InputBuffer::kCapacity);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PiecewiseFile file(data, c.piece);
    file.fail_from = c.fail_from;
    file.failure_code = 23;
    InputBuffer in(file);
    std::string first(c.first_take, '\0');
    ASSERT_EQ(in.Take(first.data(), first.size()), first.size());
    EXPECT_EQ(first, data.substr(0, c.first_take));
    std::string second(c.second_take, '\0');
    bool raised = false;
    try {
      in.Take(second.data(), second.size());
    } catch (const EInOutError& e) {
      raised = true;
      EXPECT_EQ(e.ErrorCode(), 23);
      EXPECT_EQ(e.Message(), "I/O error 23");
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(in.Ended());
  }
}

}  // namespace
}  // namespace a2t
