// The converter as a user runs it: a process started in a directory of its
// own, judged by the bytes of the dump, both streams and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/dump_lines.h"
#include "support/table_bytes.h"
#include "table/action_table.h"

namespace a2t::testing {
namespace {

using namespace std::string_literals;

const char kInput[] = "actionname-e.dat";
const char kOutput[] = "actionname-e.txt";

// n ride records and the dump they give.
std::pair<std::string, std::string> Rides(int n) {
  std::vector<RecordSpec> records;
  std::string dump;
  for (int i = 0; i < n; ++i) {
    records.push_back(RideRecord(i));
    dump += RideLine(i);
  }
  return {EncodeFile(n, records), dump};
}

TEST(Conversion, WritesTheDumpAndNothingElse) {
  TempDir dir;
  const auto [input, dump] = Rides(3);
  WriteFile(dir.File(kInput), input);
  const RunResult r = RunConverter(dir.path());
  ExpectSuccess(r);
  EXPECT_EQ(ReadFile(dir.File(kOutput)), dump);
  EXPECT_EQ(ReadFile(dir.File(kInput)), input);
}

TEST(Conversion, ArgumentsChangeNothing) {
  TempDir dir;
  const auto [input, dump] = Rides(2);
  WriteFile(dir.File(kInput), input);
  RunOptions options;
  options.args = {"other.dat", "-o", "x.txt", "--help"};
  ExpectSuccess(RunConverter(dir.path(), options));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), dump);
  EXPECT_FALSE(ReadFile(dir.File("x.txt")));
}

TEST(Conversion, ASecondRunReplacesALongerOlderDump) {
  TempDir dir;
  WriteFile(dir.File(kOutput), std::string(10000, 'o'));
  WriteFile(dir.File(kInput), Rides(1).first);
  ExpectSuccess(RunConverter(dir.path()));
  ExpectSuccess(RunConverter(dir.path()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), RideLine(0));
}

TEST(Conversion, AnEmptyInputGivesAnEmptyDump) {
  for (const std::string& input : {""s, "\0\0\0\0"s}) {
    TempDir dir;
    WriteFile(dir.File(kInput), input);
    WriteFile(dir.File(kOutput), "old");
    ExpectSuccess(RunConverter(dir.path()));
    EXPECT_EQ(ReadFile(dir.File(kOutput)), "");
  }
}

TEST(Conversion, AMissingInputIsReportedAndNoDumpIsMade) {
  TempDir dir;
  const RunResult r = RunConverter(dir.path());
  ExpectReport(r, "EFOpenError",
               "Cannot open file \"" + dir.File(kInput) + "\". No such file or directory.");
  EXPECT_FALSE(ReadFile(dir.File(kOutput)));
}

TEST(Conversion, AFailedLoadLeavesAnEarlierDumpAsItWas) {
  const struct {
    std::string input;  // nullopt-like: empty name means no input file
    const char* kind;
    const char* message;
  } cases[] = {
      {"", "EFOpenError", nullptr},
      {"\xFF\xFF\xFF\xFF", "ERangeError", "Range check error."},
      {"\xFF\xFF\xFF\x7F", "ERangeError", "Range check error."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.message != nullptr) WriteFile(dir.File(kInput), c.input);
    WriteFile(dir.File(kOutput), "earlier dump\r\n");
    const RunResult r = RunConverter(dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.kind), std::string::npos) << r.err;
    if (c.message != nullptr) ExpectReport(r, c.kind, c.message);
    EXPECT_EQ(ReadFile(dir.File(kOutput)), "earlier dump\r\n");
  }
}

TEST(Conversion, AnInputThatIsADirectoryCannotBeOpened) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File(kInput).c_str(), 0755), 0);
  ExpectReport(RunConverter(dir.path()), "EFOpenError",
               "Cannot open file \"" + dir.File(kInput) + "\". Is a directory.");
  EXPECT_FALSE(ReadFile(dir.File(kOutput)));
}

TEST(Conversion, AHugeCommandLengthAtTheEndOfASmallFileCostsNeitherTimeNorMemory) {
  TempDir dir;
  std::string input = "\x01\0\0\0"s + std::string(16, '\0') + "\0\0\0\0"s;
  AppendU32(input, 0xFFFFFFFF);
  input += "/\0"s;  // 30 bytes: the first code unit of two thousand million
  ASSERT_EQ(input.size(), 30u);
  WriteFile(dir.File(kInput), input);
  const RunResult r = RunConverter(dir.path());
  ExpectSuccess(r);
  EXPECT_EQ(ReadFile(dir.File(kOutput)), DumpLine("0", "0", "[none]", "", "/", "", "", ""));
  // The 4 GiB that CmdBytes asks for are reserved, never committed.
  EXPECT_LT(r.max_rss_kib, RssBoundKib(4.0 * 1024 * 1024 * 1024));
  RecordProperty("max_rss_kib", std::to_string(r.max_rss_kib));
  RecordProperty("seconds", std::to_string(r.seconds));
}

TEST(Conversion, ACountInTheMillionsInAFourByteFileGivesThatManyEmptyLines) {
  TempDir dir;
  std::string input;
  AppendU32(input, 1000000);
  WriteFile(dir.File(kInput), input);
  const RunResult r = RunConverter(dir.path());
  ExpectSuccess(r);
  const std::string line = DumpLine("0", "0", "[none]", "", "", "", "", "");
  const auto dump = ReadFile(dir.File(kOutput));
  ASSERT_TRUE(dump);
  ASSERT_EQ(dump->size(), line.size() * 1000000);
  EXPECT_EQ(dump->substr(0, line.size()), line);
  EXPECT_EQ(dump->substr(dump->size() - line.size()), line);
  EXPECT_LT(r.max_rss_kib, RssBoundKib(1000000.0 * sizeof(a2t::TActionEntry)));
}

TEST(Conversion, AMaximalRecordIsConvertedWhole) {
  TempDir dir;
  RecordSpec r;
  std::string codes;
  for (int i = 0; i < 255; ++i) {
    r.category2.push_back(i - 2);
    codes += (i == 0 ? "common" : i == 1 ? "riding" : std::to_string(i - 2));
    if (i + 1 < 255) codes += ",";
  }
  r.category2[0] = -2;
  r.category2[1] = -1;
  r.name = std::string(255, 'N');
  r.icon = std::string(255, 'I');
  r.desc = "\x01" + std::string(254, 'D');
  r.desc_extension = 'E';
  r.cmd = std::u16string(65535, u'c');
  WriteFile(dir.File(kInput), EncodeFile(2, {r, r}));
  const RunResult result = RunConverter(dir.path());
  ExpectSuccess(result);
  const std::string line = DumpLine("0", "0", "[none]", codes, std::string(65535, 'c'),
                                    r.icon, r.name, std::string(254, 'D') + "E");
  EXPECT_EQ(ReadFile(dir.File(kOutput)), line + line);
  RecordProperty("seconds", std::to_string(result.seconds));
}

TEST(Conversion, TheBundledSampleGivesTheBundledDump) {
  TempDir dir;
  const auto input = ReadFile(A2T_SOURCE_DIR "/examples/actionname-e.dat");
  const auto dump = ReadFile(A2T_SOURCE_DIR "/examples/actionname-e.txt");
  ASSERT_TRUE(input && dump);
  WriteFile(dir.File(kInput), *input);
  ExpectSuccess(RunConverter(dir.path()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), *dump);
}

// Failures of the dump's file, each with an earlier dump in place where it
// can survive.
TEST(DumpFailure, AnOutputThatIsADirectoryIsAccessDenied) {
  TempDir dir;
  WriteFile(dir.File(kInput), Rides(2).first);
  ASSERT_EQ(mkdir(dir.File(kOutput).c_str(), 0755), 0);
  ExpectReport(RunConverter(dir.path()), "EInOutError", "File access denied.");
}

TEST(DumpFailure, AReadOnlyOutputIsAccessDeniedAndKeepsItsContent) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "no user without root's rights can run the program";
  TempDir dir;
  WriteFile(dir.File(kInput), Rides(2).first);
  WriteFile(dir.File(kOutput), "earlier dump\r\n");
  ASSERT_EQ(chmod(dir.File(kOutput).c_str(), 0444), 0);
  RunOptions options;
  options.as_unprivileged_user = true;
  ExpectReport(RunConverter(dir.path(), options), "EInOutError", "File access denied.");
  EXPECT_EQ(ReadFile(dir.File(kOutput)), "earlier dump\r\n");
}

TEST(DumpFailure, AFullDeviceIsDiskFull) {
  TempDir dir;
  for (int lines : {1, 30}) {  // the failing write is the close's, or a block's
    WriteFile(dir.File(kInput), Rides(lines).first);
    unlink(dir.File(kOutput).c_str());
    ASSERT_EQ(symlink("/dev/full", dir.File(kOutput).c_str()), 0);
    ExpectReport(RunConverter(dir.path()), "EInOutError", "Disk full.");
  }
}

TEST(DumpFailure, AFileSizeLimitCutsTheDumpAtAWholeBlock) {
  TempDir dir;
  const auto [input, dump] = Rides(20);
  ASSERT_GT(dump.size(), 128u * 7);
  WriteFile(dir.File(kInput), input);
  for (rlim_t blocks : {0, 1, 7}) {
    RunOptions options;
    options.file_size_limit = 128 * blocks;
    const RunResult r = RunConverter(dir.path(), options);
    ExpectReport(r, "EInOutError", "Disk full.");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(ReadFile(dir.File(kOutput)), dump.substr(0, 128 * blocks));
  }
}

// A locale whose character set is not UTF-8, built for the test alone.
class Latin1Locale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TempDir();
    const std::string command = "localedef -i en_US -f ISO-8859-1 " + locales_->path() +
                                "/en_US.ISO-8859-1 >/dev/null 2>&1";
    built_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { delete locales_; }

  void SetUp() override {
    if (!built_) GTEST_SKIP() << "localedef could not build en_US.ISO-8859-1 (is it installed?)";
  }

  RunOptions Options() const {
    RunOptions options;
    options.environment = {"LOCPATH=" + locales_->path(), "LC_ALL=en_US.ISO-8859-1"};
    return options;
  }

  static TempDir* locales_;
  static bool built_;
};

TempDir* Latin1Locale::locales_ = nullptr;
bool Latin1Locale::built_ = false;

TEST_F(Latin1Locale, CommandsAreWrittenInTheLocalesCharacterSet) {
  TempDir dir;
  RecordSpec r;
  r.cmd = u"/caf\u00E9 \u20AC\xD800x \U0001F600 \u00FF";
  r.name = "Na\xEFve";  // 8-bit texts pass through unchanged
  WriteFile(dir.File(kInput), EncodeFile(1, {r}));
  ExpectSuccess(RunConverter(dir.path(), Options()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)),
            DumpLine("0", "0", "[none]", "", "/caf\xE9 ?" "?x ? \xFF", "", "Na\xEFve", ""));
}

TEST_F(Latin1Locale, ALongNonAsciiCommandIsConvertedWhole) {
  TempDir dir;
  RecordSpec r;
  std::string expected;
  for (int i = 0; i < 6000; ++i) {
    r.cmd += static_cast<char16_t>(0xC0 + i % 64);
    expected += static_cast<char>(0xC0 + i % 64);
  }
  WriteFile(dir.File(kInput), EncodeFile(1, {r}));
  ExpectSuccess(RunConverter(dir.path(), Options()));
  EXPECT_EQ(ReadFile(dir.File(kOutput)), DumpLine("0", "0", "[none]", "", expected, "", "", ""));
}

TEST(Utf8Locale, UnpairedSurrogatesBecomeReplacementCharacters) {
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C", "LC_ALL=POSIX"}) {
    TempDir dir;
    RecordSpec r;
    r.cmd = u"\xDC00/\u00E9\U0001F600\0!\xD800"s;
    WriteFile(dir.File(kInput), EncodeFile(1, {r}));
    RunOptions options;
    options.environment = {locale};
    ExpectSuccess(RunConverter(dir.path(), options));
    EXPECT_EQ(ReadFile(dir.File(kOutput)),
              DumpLine("0", "0", "[none]", "",
                       "\xEF\xBF\xBD/\xC3\xA9\xF0\x9F\x98\x80\0!\xEF\xBF\xBD"s, "", "", ""))
        << locale;
  }
}

}  // namespace
}  // namespace a2t::testing
