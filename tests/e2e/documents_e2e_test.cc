// The documents' examples, checked against the program: the worked example of
// docs/file-format.md is converted, and the dump line that the format
// document, the README and the manual page each show must be its dump; the
// open failure that the README and the manual page show must be what a run
// without input reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <regex>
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

// The n lines of the document from its first line that begins with
// indent + start, each without indent and ending in CR LF; empty where it has
// none.
std::string ExampleLines(const std::string& document, const std::string& indent,
                         const std::string& start, int n) {
  std::size_t end = document.find("\n" + indent + start);
  if (end == std::string::npos) return "";
  std::string lines;
  for (int i = 0; i < n && end != std::string::npos; ++i) {
    const std::size_t begin = end + 1 + indent.size();
    end = document.find('\n', begin);
    lines += document.substr(begin, end - begin) + "\r\n";
  }
  return lines;
}

// The README's examples are indented blocks.
constexpr char kReadmeIndent[] = "    ";

// The format document's dump block, which spells out the line's end.
std::string FormatDocumentLine(const std::string& document) {
  std::string block = FencedBlock(document, "dump");
  if (!block.empty() && block.back() == '\n') block.pop_back();
  return Unmarked(block);
}

// The README's example line, <TAB> standing for a tab; the lines end in CR
// LF, as the text around it says.
std::string ReadmeLine(const std::string& document) {
  return Unmarked(ExampleLines(document, kReadmeIndent, "action_begin<TAB>", 1));
}

// The manual page's example line, held with its tabs in a no-fill block; the
// page says that each line ends in CR LF.
std::string ManualPageLine(const std::string& document) {
  return ExampleLines(document, "", "action_begin\t", 1);
}

struct DocumentCase {
  const char* what;                                     // its path in the source tree
  std::string (*example)(const std::string& document);  // as the bytes it stands for
};
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.what; }

// The case's example, read from its document.
std::string Example(const DocumentCase& c) {
  return c.example(ReadWholeFile(std::string(A2T_SOURCE_DIR) + "/" + c.what).value());
}

class DocumentExample : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentExample, ItsDumpLineIsTheDumpOfTheFormatDocumentsExample) {
  const std::string format = ReadWholeFile(A2T_SOURCE_DIR "/docs/file-format.md").value();
  const std::string input = HexBytes(FencedBlock(format, "hex"));
  ASSERT_GT(input.size(), 4u) << "docs/file-format.md has no hex example";
  const std::string line = Example(GetParam());
  ASSERT_NE(line.find("action_end\r\n"), std::string::npos) << "it shows no dump line";
  TempDir dir;
  WriteWholeFile(dir.File(kInput), input);
  ExpectSuccess(RunProcess(dir.path()));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), line);
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentExample,
                         ::testing::Values(DocumentCase{"docs/file-format.md", FormatDocumentLine},
                                           DocumentCase{"README.md", ReadmeLine},
                                           DocumentCase{"docs/actionname2txt.1.in",
                                                        ManualPageLine}),
                         CaseName());

#ifndef _WIN32
// The open failure that the README and the manual page show: the Linux
// program's, started in /tmp/x with no input.
constexpr char kShownDir[] = "/tmp/x";

// The text with the manual page's escaped hyphens made hyphens.
std::string RoffUnescaped(std::string text) {
  for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The two lines of each document's report; the empty line after them is
// shown as the gap before the text that follows.
std::string ReadmeReport(const std::string& document) {
  return ExampleLines(document, kReadmeIndent, "Exception ", 2);
}

std::string ManualPageReport(const std::string& document) {
  return RoffUnescaped(ExampleLines(document, "", "Exception ", 2));
}

class DocumentReport : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentReport, ItsOpenFailureIsWhatARunWithoutInputReports) {
  const std::string shown = Example(GetParam());
  std::smatch report;
  ASSERT_TRUE(std::regex_match(
      shown, report, std::regex("Exception (\\S+) in module (\\S+) at [0-9A-F]{8}\\.\r\n(.*)\r\n")))
      << "it shows no report: " << shown;
  TempDir dir;
  std::string message = report[3];
  const std::size_t at = message.find(std::string("\"") + kShownDir + "/");
  ASSERT_NE(at, std::string::npos) << "its report names no input in " << kShownDir;
  message.replace(at + 1, std::string(kShownDir).size(), SystemFullPath(dir.path()));
  ExpectReport(RunProcess(dir.path()), report[1], message, report[2]);
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentReport,
                         ::testing::Values(DocumentCase{"README.md", ReadmeReport},
                                           DocumentCase{"docs/actionname2txt.1.in",
                                                        ManualPageReport}),
                         CaseName());
#endif

}  // namespace
}  // namespace a2t::testing
