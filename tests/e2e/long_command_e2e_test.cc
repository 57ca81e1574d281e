// A command whose converted text is longer than an int can count, run by the
// 64-bit program in code page 932. Its input and its dump are 2 GiB each and
// never held in memory: they are written and checked a block at a time.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/dump_lines.h"
#include "support/program_runner.h"
#include "tools/table_bytes.h"

namespace a2t::testing {
namespace {

using namespace std::string_literals;

// 2^30 units of U+4E00 (00 4E in the file) make 2^31 bytes in code page 932,
// each unit 88 EA: one byte more than 2,147,483,647.
constexpr std::uint64_t kUnits = std::uint64_t{1} << 30;
constexpr std::size_t kBlock = std::size_t{1} << 20;

// The count and the record up to its command, then the command's units.
void WriteInput(const std::string& path) {
  tools::RecordSpec record;
  record.cmd_bytes = static_cast<std::uint32_t>(2 * kUnits);
  const std::string head = tools::EncodeFile(1, {record}, {.field = tools::Field::kCmd});
  std::string block;
  for (std::size_t i = 0; i < kBlock / 2; ++i) block += "\x00\x4E"s;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  for (std::uint64_t units = 0; written && units < kUnits; units += kBlock / 2) {
    written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
  }
  EXPECT_EQ(std::fclose(file), 0);
  ASSERT_TRUE(written) << "cannot write " << path;
}

// The expected dump's byte at offset i: the line's start up to "cmd=[", the
// command's bytes, then the line's end.
class ExpectedDump {
 public:
  ExpectedDump() {
    const std::string line = CommandLine("");
    const std::size_t cmd = line.find("cmd=[") + 5;
    head_ = line.substr(0, cmd);
    tail_ = line.substr(cmd);
  }
  std::uint64_t Size() const { return head_.size() + 2 * kUnits + tail_.size(); }
  char At(std::uint64_t i) const {
    if (i < head_.size()) return head_[i];
    i -= head_.size();
    if (i < 2 * kUnits) return i % 2 == 0 ? '\x88' : '\xEA';
    return tail_[i - 2 * kUnits];
  }

 private:
  std::string head_;
  std::string tail_;
};

// The offset of the first byte of the file that differs from the expected
// dump, or its size where there is none and it is no longer.
std::uint64_t FirstDifference(const std::string& path, const ExpectedDump& expected) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::vector<char> block(kBlock);
  std::uint64_t at = 0;
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file)) != 0;) {
    for (std::size_t i = 0; i < got; ++i, ++at) {
      if (at == expected.Size() || block[i] != expected.At(at)) {
        std::fclose(file);
        return at;
      }
    }
  }
  std::fclose(file);
  return at;
}

TEST(LongCommand, IsWrittenWholeWhenItsTextPassesWhatAnIntCounts) {
  ASSERT_EQ(GetACP(), 932u) << "run in a locale of code page 932 (Wine: LC_ALL=ja_JP.UTF-8)";
  TempDir dir;
  WriteInput(dir.File(kInput));
  ExpectSuccess(RunProcess(dir.path()));
  const ExpectedDump expected;
  EXPECT_EQ(FirstDifference(dir.File(kOutput), expected), expected.Size());
}

}  // namespace
}  // namespace a2t::testing
