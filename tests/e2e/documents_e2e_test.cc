// The documents' example dump lines, checked against the program: the worked
// example of docs/file-format.md is converted, and the dump line that the
// format document, the README and the manual page each show must be its dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "support/case_name.h"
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

// The text with each mark made the bytes it stands for.
std::string Unmarked(std::string text) {
  for (const auto& [mark, bytes] : {std::pair<std::string, std::string>{"<TAB>", "\t"},
                                    std::pair<std::string, std::string>{"<CR><LF>", "\r\n"}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, mark.size(), bytes);
    }
  }
  return text;
}

// The document's first line that begins with prefix, without its line
// break; empty where it has none.
std::string LineBeginning(const std::string& document, const std::string& prefix) {
  const std::size_t start = document.find("\n" + prefix);
  if (start == std::string::npos) return "";
  return document.substr(start + 1, document.find('\n', start + 1) - start - 1);
}

// The format document's dump block, which spells out the line's end.
std::string FormatDocumentLine(const std::string& document) {
  std::string block = FencedBlock(document, "dump");
  if (!block.empty() && block.back() == '\n') block.pop_back();
  return Unmarked(block);
}

// The README's indented example line, <TAB> standing for a tab; the lines end
// in CR LF, as the text around it says.
std::string ReadmeLine(const std::string& document) {
  const std::string indent = "    ";
  const std::string line = LineBeginning(document, indent + "action_begin<TAB>");
  return line.empty() ? "" : Unmarked(line.substr(indent.size())) + "\r\n";
}

// The manual page's example line, held with its tabs in a no-fill block; the
// page says that each line ends in CR LF.
std::string ManualPageLine(const std::string& document) {
  const std::string line = LineBeginning(document, "action_begin\t");
  return line.empty() ? "" : line + "\r\n";
}

struct DocumentCase {
  const char* what;  // its path in the source tree
  std::string (*example_line)(const std::string& document);
};
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.what; }

class DocumentExample : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentExample, ItsDumpLineIsTheDumpOfTheFormatDocumentsExample) {
  const std::string format = ReadFile(A2T_SOURCE_DIR "/docs/file-format.md").value();
  const std::string input = HexBytes(FencedBlock(format, "hex"));
  ASSERT_GT(input.size(), 4u) << "docs/file-format.md has no hex example";
  const std::string path = std::string(A2T_SOURCE_DIR) + "/" + GetParam().what;
  const std::string line = GetParam().example_line(ReadFile(path).value());
  ASSERT_NE(line.find("action_end\r\n"), std::string::npos) << "it shows no dump line";
  TempDir dir;
  WriteFile(dir.File(kInput), input);
  ExpectSuccess(RunProgram(dir.path()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), line);
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentExample,
                         ::testing::Values(DocumentCase{"docs/file-format.md", FormatDocumentLine},
                                           DocumentCase{"README.md", ReadmeLine},
                                           DocumentCase{"docs/actionname2txt.1.in",
                                                        ManualPageLine}),
                         CaseName());

}  // namespace
}  // namespace a2t::testing
