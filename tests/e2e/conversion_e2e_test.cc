// The converter as a user runs it: a process started in a directory of its
// own, judged by the bytes of the dump, both streams and the exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "support/case_name.h"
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

// A limit that falls inside a block lets the system take part of that block
// and refuse the rest: the part is cut off again.
TEST(DumpFailure, AFileSizeLimitCutsTheDumpAtAWholeBlock) {
  TempDir dir;
  const auto [input, dump] = Rides(40);
  ASSERT_GT(dump.size(), 4097u + 128);
  WriteFile(dir.File(kInput), input);
  for (rlim_t limit : {0, 1, 127, 128, 129, 896, 1000, 4097}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    RunOptions options;
    options.file_size_limit = limit;
    const RunResult r = RunConverter(dir.path(), options);
    ExpectReport(r, "EInOutError", "Disk full.");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(ReadFile(dir.File(kOutput)), dump.substr(0, limit / 128 * 128));
  }
}

// Every address-space limit from the one at which the system first loads the
// program up to the one at which the conversion succeeds: each run ends in
// the whole dump or in the out-of-memory report, never by a signal.
TEST(ShortOfMemory, EveryRunEndsInTheDumpOrTheReport) {
  if (ProgramRunsUnderATool()) GTEST_SKIP() << "the tool needs more address space than the program";
  TempDir dir;
  const auto input = ReadFile(A2T_SOURCE_DIR "/examples/actionname-e.dat");
  const auto dump = ReadFile(A2T_SOURCE_DIR "/examples/actionname-e.txt");
  ASSERT_TRUE(input && dump);
  WriteFile(dir.File(kInput), *input);
  constexpr rlim_t kStep = 8 * 1024;
  constexpr rlim_t kPastFirstSuccess = 64 * kStep;  // limits above it are tried too
  bool loaded = false;
  std::optional<rlim_t> first_success;
  int reports = 0;
  for (rlim_t limit = 1024 * 1024; !first_success || limit <= *first_success + kPastFirstSuccess;
       limit += kStep) {
    ASSERT_LT(limit, rlim_t{256} << 20) << "no limit below 256 MiB let the conversion succeed";
    SCOPED_TRACE("address-space limit " + std::to_string(limit / 1024) + " KiB");
    WriteFile(dir.File(kOutput), "earlier dump\r\n");
    RunOptions options;
    options.address_space_limit = limit;
    const RunResult r = RunConverter(dir.path(), options);
    // Below some limit the system's loader gives up before the program runs.
    if (!loaded && r.status == 127 && r.err.find("Exception") == std::string::npos) continue;
    loaded = true;
    ASSERT_EQ(r.signal, 0) << r.err;
    if (r.status == 0) {
      ExpectSuccess(r);
      EXPECT_EQ(ReadFile(dir.File(kOutput)), *dump);
      if (!first_success) first_success = limit;
      continue;
    }
    ++reports;
    ExpectReport(r, "EOutOfMemory", "Out of memory.");
    const std::string output = ReadFile(dir.File(kOutput)).value_or("<none>");
    if (output != "earlier dump\r\n") {
      EXPECT_EQ(output.size() % 128, 0u);
      EXPECT_EQ(output, dump->substr(0, output.size()));
    }
  }
  EXPECT_GT(reports, 0) << "no limit was tight enough to fail the run";
  RecordProperty("first_success_kib", std::to_string(*first_success / 1024));
}

// The report names the program's own file, without its directory, however
// the system has come to see that file since the program started.
TEST(ModuleName, IsThereWithoutProc) {
  if (ProgramRunsUnderATool()) GTEST_SKIP() << "the tool reads /proc itself";
  TempDir dir;
  RunOptions options;
  options.program = "/usr/bin/unshare";
  options.args = {"-m", "--", "/bin/sh", "-c", "umount -l /proc && exec \"$0\"", A2T_PROGRAM_PATH};
  const RunResult r = RunConverter(dir.path(), options);
  if (r.err.find("Exception") != 0) GTEST_SKIP() << "cannot unmount /proc here: " << r.err;
  ExpectReport(r, "EFOpenError",
               "Cannot open file \"" + dir.File(kInput) + "\". No such file or directory.");
}

// The input is a FIFO: the program waits in its open until the test has
// deleted the program's file, then reads a count that fails the load.
TEST(ModuleName, StaysTheSameAfterTheProgramIsDeleted) {
  if (ProgramRunsUnderATool()) GTEST_SKIP() << "the tool, not the program, is the process";
  TempDir dir;
  TempDir bin;
  RunOptions options;
  options.program = bin.File("a2t-copy");
  WriteFile(options.program, ReadFile(A2T_PROGRAM_PATH).value());
  ASSERT_EQ(chmod(options.program.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.File(kInput).c_str(), 0644), 0);
  std::thread feeder([&] {
    // Until the program opens its end, opening this one fails with ENXIO.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
      fd = open(dir.File(kInput).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(unlink(options.program.c_str()), 0);
    if (fd < 0) return;
    EXPECT_EQ(write(fd, "\xFF\xFF\xFF\xFF", 4), 4);
    close(fd);
  });
  const RunResult r = RunConverter(dir.path(), options);
  feeder.join();
  ExpectReport(r, "ERangeError", "Range check error.", "a2t-copy");
}

// Locales built for the tests alone by localedef, all in one directory,
// each the first time that a test asks for it.
class TestLocales {
 public:
  // Options that run the program in the locale definition `source` (such as
  // en_US) with the character map `charmap` (a name or a file), or nullopt
  // where localedef or the definitions are missing.
  static std::optional<RunOptions> Options(const std::string& source, const std::string& charmap) {
    static TempDir* const dir = new TempDir();  // outlives every test
    static std::map<std::string, bool> built;
    std::string name = source + "." + charmap.substr(charmap.rfind('/') + 1);
    const auto [at, is_new] = built.try_emplace(name, false);
    if (is_new) {
      // Some maps (SHIFT_JISX0213) are not ASCII supersets: localedef warns,
      // fails the status, and builds the locale all the same.
      const std::string command = "localedef -c -i " + source + " -f " + charmap + " " +
                                  dir->File(name) + " >/dev/null 2>&1";
      static_cast<void>(std::system(command.c_str()));
      at->second = ReadFile(dir->File(name) + "/LC_CTYPE").has_value();
    }
    if (!at->second) return std::nullopt;
    RunOptions options;
    options.environment = {"LOCPATH=" + dir->path(), "LC_ALL=" + name};
    return options;
  }
};

// The dump line of an action that has only a command.
std::string CommandLine(const std::string& cmd) {
  return DumpLine("0", "0", "[none]", "", cmd, "", "", "");
}

// Converts each command of commands in the locale and returns the dump.
std::optional<std::string> DumpOfCommands(const RunOptions& options,
                                          const std::vector<std::u16string>& commands) {
  TempDir dir;
  std::vector<RecordSpec> records;
  for (const std::u16string& cmd : commands) {
    records.emplace_back();
    records.back().cmd = cmd;
  }
  WriteFile(dir.File(kInput), EncodeFile(static_cast<std::int32_t>(records.size()), records));
  ExpectSuccess(RunConverter(dir.path(), options));
  return ReadFile(dir.File(kOutput));
}

class Latin1Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto options = TestLocales::Options("en_US", "ISO-8859-1");
    if (!options) GTEST_SKIP() << "localedef could not build en_US.ISO-8859-1 (is it installed?)";
    options_ = *options;
  }
  RunOptions options_;
};

TEST_F(Latin1Locale, CommandsAreWrittenInTheLocalesCharacterSet) {
  TempDir dir;
  RecordSpec r;
  r.cmd = u"/caf\u00E9 \u20AC\xD800x \U0001F600 \u00FF";
  r.name = "Na\xEFve";  // 8-bit texts pass through unchanged
  WriteFile(dir.File(kInput), EncodeFile(1, {r}));
  ExpectSuccess(RunConverter(dir.path(), options_));
  EXPECT_EQ(ReadFile(dir.File(kOutput)),
            DumpLine("0", "0", "[none]", "", "/caf\xE9 ?" "?x ? \xFF", "", "Na\xEFve", ""));
}

TEST_F(Latin1Locale, ALongNonAsciiCommandIsConvertedWhole) {
  std::u16string cmd;
  std::string expected;
  for (int i = 0; i < 6000; ++i) {
    cmd += static_cast<char16_t>(0xC0 + i % 64);
    expected += static_cast<char>(0xC0 + i % 64);
  }
  EXPECT_EQ(DumpOfCommands(options_, {cmd}), CommandLine(expected));
}

// glibc's converters drop the Unicode tag characters without a trace.
TEST_F(Latin1Locale, TagCharactersLeaveNoTrace) {
  EXPECT_EQ(DumpOfCommands(options_, {u"a\U000E0001\U000E0041b\U000E007F"}), CommandLine("ab"));
}

// A character set that iconv does not know: a copy of ISO-8859-1's map under
// a name of its own.
TEST(UnknownCharacterSet, EveryCharacterBeyondAsciiIsAQuestionMark) {
  TempDir maps;
  const std::string charmap = maps.File("A2T-UNKNOWN-SET");
  const std::string command = "zcat /usr/share/i18n/charmaps/ISO-8859-1.gz | sed -e "
                              "'s/^<code_set_name> .*/<code_set_name> A2T-UNKNOWN-SET/' -e "
                              "'/^% alias/d' >" + charmap + " 2>/dev/null";
  const auto options = std::system(command.c_str()) == 0
                           ? TestLocales::Options("en_US", charmap)
                           : std::nullopt;
  if (!options) GTEST_SKIP() << "localedef could not build a locale from " << charmap;
  EXPECT_EQ(DumpOfCommands(*options, {u"/caf\u00E9 \u20AC\xD800x \U0001F600 \u00FF!"}),
            CommandLine("/caf? ??x ? ?!"));
}

// Character sets whose converters hold a character back until they see
// whether the next one combines with it.
struct StatefulSet {
  const char* what;
  const char* source;   // the locale definition
  const char* charmap;  // and the character set, as localedef and iconv name it
};

class StatefulCharacterSet : public ::testing::TestWithParam<StatefulSet> {
 protected:
  void SetUp() override {
    const auto options = TestLocales::Options(GetParam().source, GetParam().charmap);
    if (!options) {
      GTEST_SKIP() << "localedef could not build " << GetParam().source << "."
                   << GetParam().charmap << " (is it installed?)";
    }
    options_ = *options;
  }

  // text in the set as iconv converts it whole and flushed, in one step.
  static std::string Whole(const std::u16string& text) {
    const iconv_t cd = iconv_open(GetParam().charmap, "UTF-16LE");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(4 * text.size() + 16, '\0');
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    std::size_t in_left = 2 * text.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    EXPECT_NE(iconv(cd, &in, &in_left, &dst, &dst_left), static_cast<std::size_t>(-1));
    EXPECT_NE(iconv(cd, nullptr, nullptr, &dst, &dst_left), static_cast<std::size_t>(-1));
    iconv_close(cd);
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
  }

  RunOptions options_;
};

TEST_P(StatefulCharacterSet, EveryCommandComesOutWhole) {
  // Each set holds back some of these (Ê in BIG5-HKSCS, か in the JIS X 0213
  // sets), at a command's end, before its partner, or before another one.
  const std::vector<std::u16string> commands = {
      u"x\u00CA", u"x\u304B", u"\u00CA", u"\u304B\u00CA\u304B", u"plain", u"\u00CA\u030C!",
      u"\u304B",  u"end"};
  std::string expected;
  for (const std::u16string& cmd : commands) expected += CommandLine(Whole(cmd));
  EXPECT_EQ(DumpOfCommands(options_, commands), expected);
}

TEST_P(StatefulCharacterSet, ACharacterThatTheSetLacksIsAQuestionMarkInItsPlace) {
  // U+0E01, a Thai letter, is in none of them.
  EXPECT_EQ(DumpOfCommands(options_, {u"\u00CA\u0E01y", u"x\u304B\u0E01"}),
            CommandLine(Whole(u"\u00CA") + "?" + Whole(u"y")) +
                CommandLine(Whole(u"x\u304B") + "?"));
}

INSTANTIATE_TEST_SUITE_P(Sets, StatefulCharacterSet,
                         ::testing::Values(StatefulSet{"BIG5_HKSCS", "zh_HK", "BIG5-HKSCS"},
                                           StatefulSet{"EUC_JISX0213", "ja_JP", "EUC-JISX0213"},
                                           StatefulSet{"SHIFT_JISX0213", "ja_JP",
                                                       "SHIFT_JISX0213"}),
                         CaseName());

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
