#include "dump/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "failure/failure.h"
#include "support/expect_raise.h"
#include "support/fault_env.h"
#include "support/scripted_env.h"

namespace a2t {
namespace {

using testing::ExpectRaise;
using testing::FaultEnv;
using testing::FaultPlan;

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Writes text in pieces of the given size, as the dump does. pieces counts
// the pieces that were written without a failure.
void WriteAll(TextFile& file, const std::string& text, std::size_t piece,
              std::size_t* pieces = nullptr) {
  for (std::size_t at = 0; at < text.size(); at += piece) {
    file.CheckedWrite(std::string_view(text).substr(at, piece));
    if (pieces != nullptr) ++*pieces;
  }
}

TEST(TextFile, SendsOnlyWholeBlocksUntilCloseWritesTheRest) {
  for (std::size_t size : {0u, 1u, 127u, 128u, 129u, 1000u, 1024u, 9000u}) {
    for (std::size_t piece : {1u, 5u, 128u, 300u, 4097u}) {
      testing::ScriptedEnv env;
      TextFile file(env, "out.txt");
      file.Rewrite();
      const std::string text = Pattern(size);
      WriteAll(file, text, piece);
      EXPECT_EQ(env.output.size(), size / 128 * 128);
      file.Close();
      EXPECT_EQ(env.output, text);
      EXPECT_TRUE(env.output_closed);
      std::vector<std::size_t> expected(size / 128, 128);
      if (size % 128 != 0) expected.push_back(size % 128);
      EXPECT_EQ(env.write_sizes, expected) << size << " in pieces of " << piece;
    }
  }
}

// Text made in place goes out as the same text written would: in pieces
// that end anywhere in a block, that fill the room, and often enough for
// what is left to move to the front of the buffer many times over.
TEST(TextFile, TextMadeInPlaceGoesOutInTheSameBlocks) {
  for (std::size_t piece : {1u, 127u, 128u, 129u, 1000u, 4095u, 4096u}) {
    testing::ScriptedEnv env;
    TextFile file(env, "out.txt");
    file.Rewrite();
    const std::string text = Pattern(5 * 4096 + 77);
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const std::string_view part = std::string_view(text).substr(at, piece);
      char* room = file.Room();
      std::copy(part.begin(), part.end(), room);
      file.CheckedWriteMade(room + part.size());
      ASSERT_EQ(env.output, text.substr(0, (at + part.size()) / 128 * 128)) << piece;
    }
    file.Close();
    EXPECT_EQ(env.output, text) << piece;
    std::vector<std::size_t> expected(text.size() / 128, 128);
    expected.push_back(text.size() % 128);
    EXPECT_EQ(env.write_sizes, expected) << piece;
  }
}

TEST(TextFile, AFailedBlockLeavesTheBlocksBeforeItAndRaisesItsCode) {
  const std::string text = Pattern(128 * 6 + 50);
  for (std::size_t k = 0; k <= 6; ++k) {
    testing::ScriptedEnv env;
    FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kWrite, k + 1, kIoWriteFault));
    TextFile file(faults, "out.txt");
    file.Rewrite();
    std::size_t pieces = 0;
    ExpectRaise<EInOutError>(
        [&] {
          WriteAll(file, text, 40, &pieces);
          file.Close();
        },
        "I/O error 29");
    // Raised by the piece that filled block k, or by the close for the last.
    EXPECT_EQ(pieces, std::min<std::size_t>((128 * (k + 1) - 1) / 40, text.size() / 40 + 1)) << k;
    EXPECT_EQ(env.output, text.substr(0, 128 * k));
    EXPECT_EQ(faults.Writes(), k + 1);
    // The last write is the close's; a failed one leaves the handle open.
    EXPECT_EQ(env.output_closed, false);
  }
}

TEST(TextFile, AFailedOpenRaisesItsCodeAndWritesNothing) {
  testing::ScriptedEnv env;
  FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kOpenOutput));
  TextFile file(faults, "out.txt");
  ExpectRaise<EInOutError>([&] { file.Rewrite(); }, "File access denied");
  EXPECT_TRUE(env.write_sizes.empty());
}

TEST(TextFile, AFailedCloseKeepsTheWholeText) {
  testing::ScriptedEnv env;
  FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kClose, 0, kIoInvalidHandle));
  TextFile file(faults, "out.txt");
  file.Rewrite();
  WriteAll(file, Pattern(300), 300);
  ExpectRaise<EInOutError>([&] { file.Close(); }, "I/O error 6");
  EXPECT_EQ(env.output, Pattern(300));
}

TEST(TextFile, DestroyingItAfterAFailureWritesNothingMore) {
  testing::ScriptedEnv env;
  FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kWrite, 2));
  {
    TextFile file(faults, "out.txt");
    file.Rewrite();
    EXPECT_THROW(file.CheckedWrite(Pattern(128 * 2 + 10)), EInOutError);
  }
  EXPECT_EQ(env.output, Pattern(128));
  EXPECT_EQ(faults.Writes(), 2u);
  EXPECT_FALSE(env.output_closed);
}

}  // namespace
}  // namespace a2t
