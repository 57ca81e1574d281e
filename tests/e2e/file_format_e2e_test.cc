// The worked example of docs/file-format.md, converted by the program: the
// document's bytes must give the document's dump line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/program_runner.h"

namespace a2t::testing {
namespace {

// The lines of the document's block fenced as ```info.
std::string FencedBlock(const std::string& document, const std::string& info) {
  const std::string open = "```" + info + "\n";
  const std::size_t start = document.find(open);
  if (start == std::string::npos) return "";
  const std::size_t body = start + open.size();
  return document.substr(body, document.find("```", body) - body);
}

// The bytes of a hex block: pairs of hexadecimal digits, each line's text
// after '#' a comment.
std::string HexBytes(const std::string& block) {
  std::string bytes;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream pairs(line.substr(0, line.find('#')));
    for (std::string pair; pairs >> pair;) {
      EXPECT_EQ(pair.size(), 2u) << line;
      bytes += static_cast<char>(std::strtoul(pair.c_str(), nullptr, 16));
    }
  }
  return bytes;
}

// The dump block's line, its <TAB> and <CR><LF> made the bytes they stand for.
std::string DumpText(std::string block) {
  if (!block.empty() && block.back() == '\n') block.pop_back();
  for (const auto& [mark, bytes] : {std::pair<std::string, std::string>{"<TAB>", "\t"},
                                    std::pair<std::string, std::string>{"<CR><LF>", "\r\n"}}) {
    for (std::size_t at; (at = block.find(mark)) != std::string::npos;) {
      block.replace(at, mark.size(), bytes);
    }
  }
  return block;
}

TEST(FileFormatDocument, ItsExampleConvertsToItsDumpLine) {
  const std::string document = ReadWholeFile(A2T_SOURCE_DIR "/docs/file-format.md").value();
  const std::string input = HexBytes(FencedBlock(document, "hex"));
  const std::string dump = DumpText(FencedBlock(document, "dump"));
  ASSERT_GT(input.size(), 4u) << "the document has no hex example";
  ASSERT_NE(dump.find("action_end\r\n"), std::string::npos) << "the document has no dump line";
  TempDir dir;
  WriteWholeFile(dir.File(kInput), input);
  ExpectSuccess(RunProcess(dir.path()));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), dump);
}

}  // namespace
}  // namespace a2t::testing
