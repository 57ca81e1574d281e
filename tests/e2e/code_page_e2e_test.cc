// The command text's code page end to end: on Linux the locale's character
// set, through locales built for the tests; on Windows the ANSI code page of
// the dump and the OEM code page of the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#ifndef _WIN32
#include "e2e/test_locales.h"
#endif
#include "support/case_name.h"
#include "support/dump_lines.h"
#include "support/program_runner.h"
#include "tools/table_bytes.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <iconv.h>

#endif

namespace a2t::testing {
namespace {

using tools::EncodeFile;
using tools::RecordSpec;

using namespace std::string_literals;

#ifdef _WIN32
std::string ToOem(std::string text) {
  CharToOemA(text.data(), text.data());
  return text;
}

std::string Ansi(const std::u16string& text) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>(n) * 2, '\0');
  out.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_ACP, 0, wide, n, out.data(), n * 2, nullptr, nullptr)));
  return out;
}

TEST(WindowsCodePage, CommandsAreWrittenInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "these expectations are for code page 1252";
  TempDir dir;
  const RecordSpec ride = RideRecord(1200);
  RecordSpec cafe;
  cafe.id = -5;
  cafe.cmd = u"/caf\u00E9 \u4E7E\u676F\0!"s;
  cafe.name = "Na\xEFve";
  WriteWholeFile(dir.File(kInput), EncodeFile(3, {ride, cafe}));
  ExpectSuccess(RunProcess(dir.path()));
  const std::string lacking = Ansi(u"\u4E7E\u676F");
  EXPECT_EQ(lacking, "??");
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)),
            RideLine(1200) +
                DumpLine({.id = "-5", .cmd = "/caf\xE9 " + lacking + "\0!"s, .name = "Na\xEFve"}) +
                DumpLine({}));
}

// The report goes to the console in the OEM code page: é (E9 in code page
// 1252) in the path is 82 there.
TEST(WindowsReport, IsInTheOemCodePage) {
  ASSERT_EQ(GetOEMCP(), 437u) << "these expectations are for code page 437";
  TempDir dir("-caf\xE9");
  const RunResult r = RunProcess(dir.path());
  ExpectReport(r, "EFOpenError", ToOem(OpenFailureMessage(dir, SystemError::kFileNotFound)));
  EXPECT_NE(r.err.find("-caf\x82\\"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\xE9"), std::string::npos) << r.err;
}
#else
// Converts each command of commands in the locale and returns the dump.
std::optional<std::string> DumpOfCommands(const RunOptions& options,
                                          const std::vector<std::u16string>& commands) {
  TempDir dir;
  std::vector<RecordSpec> records;
  for (const std::u16string& cmd : commands) {
    records.emplace_back();
    records.back().cmd = cmd;
  }
  WriteWholeFile(dir.File(kInput), EncodeFile(static_cast<std::int32_t>(records.size()), records));
  ExpectSuccess(RunProcess(dir.path(), options));
  return ReadWholeFile(dir.File(kOutput));
}

// The command's units lie in memory just before the next record's codes: a
// high surrogate at its end pairs with nothing that follows it there.
void ExpectAHighSurrogateAtTheEndToPairWithNothingBeyondIt(const RunOptions& options) {
  RecordSpec ends_high;
  ends_high.cmd = u"A\xD800";
  RecordSpec low_after;
  low_after.category2 = {0xDC00, 0xDC00};
  low_after.cmd = u"B";
  TempDir dir;
  WriteWholeFile(dir.File(kInput), EncodeFile(2, {ends_high, low_after}));
  ExpectSuccess(RunProcess(dir.path(), options));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)),
            CommandLine("A?") + DumpLine({.category2 = "56320,56320", .cmd = "B"}));
}

// text in charmap as iconv converts it whole and flushed, in one step.
std::string WholeInSet(const char* charmap, const std::u16string& text) {
  const iconv_t cd = iconv_open(charmap, "UTF-16LE");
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

// text in set as one plain conversion with ample room gives it, "?" standing
// for each unpaired surrogate and for each character that the conversion
// refuses where it stands (the text is converted again from its start after
// each refusal).
std::string WithQuestionMarksInSet(const std::string& set, std::u16string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    const bool low_next = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (high && low_next) {
      ++i;
    } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
      text[i] = u'?';
    }
  }
  for (;;) {
    const iconv_t cd = iconv_open(set.c_str(), "UTF-16LE");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << set;
    std::string out(16 * text.size() + 64, '\0');
    char* const start = reinterpret_cast<char*>(text.data());
    char* in = start;
    std::size_t in_left = 2 * text.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const bool whole = iconv(cd, &in, &in_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
    const int error = errno;
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    iconv_close(cd);
    if (whole) {
      out.resize(static_cast<std::size_t>(dst - out.data()));
      return out;
    }
    EXPECT_EQ(error, EILSEQ) << set;
    const std::size_t at = static_cast<std::size_t>(in - start) / 2;
    EXPECT_NE(text[at], u'?') << set << " refuses even a question mark";
    if (error != EILSEQ || text[at] == u'?') return "";
    const bool pair = text[at] >= 0xD800 && text[at] <= 0xDBFF;
    text.replace(at, pair ? 2 : 1, u"?");
  }
}

// Sets options to run the program in the locale of definition source with
// the character set charmap, built for the tests, or skips the test where
// localedef cannot build it.
void UseBuiltLocale(const char* source, const char* charmap, RunOptions& options) {
  const auto built = TestLocales::Options(source, charmap);
  if (!built) {
    GTEST_SKIP() << "localedef could not build " << source << "." << charmap
                 << " (is it installed?)";
  }
  options = *built;
}

// Runs each test in the locale of definition kSource with the character
// set kCharmap.
template <const char* kSource, const char* kCharmap>
class BuiltLocale : public ::testing::Test {
 protected:
  void SetUp() override { UseBuiltLocale(kSource, kCharmap, options_); }
  RunOptions options_;
};

inline constexpr char kEnUs[] = "en_US";
inline constexpr char kLatin1[] = "ISO-8859-1";
inline constexpr char kZhCn[] = "zh_CN";
inline constexpr char kGb18030[] = "GB18030";
using Latin1Locale = BuiltLocale<kEnUs, kLatin1>;
using Gb18030Locale = BuiltLocale<kZhCn, kGb18030>;

TEST_F(Latin1Locale, CommandsAreWrittenInTheLocalesCharacterSet) {
  TempDir dir;
  RecordSpec r;
  r.cmd = u"/caf\u00E9 \u20AC\xD800x \U0001F600 \u00FF";
  r.name = "Na\xEFve";  // 8-bit texts pass through unchanged
  WriteWholeFile(dir.File(kInput), EncodeFile(1, {r}));
  ExpectSuccess(RunProcess(dir.path(), options_));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), DumpLine({.cmd = "/caf\xE9 ?"
                                                               "?x ? \xFF",
                                                        .name = "Na\xEFve"}));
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

TEST_F(Latin1Locale, AHighSurrogateAtTheCommandsEndPairsWithNothingBeyondIt) {
  ExpectAHighSurrogateAtTheEndToPairWithNothingBeyondIt(options_);
}

// glibc's converters drop the Unicode tag characters without a trace.
TEST_F(Latin1Locale, TagCharactersLeaveNoTrace) {
  EXPECT_EQ(DumpOfCommands(options_, {u"a\U000E0001\U000E0041b\U000E007F"}), CommandLine("ab"));
}

// GB18030 maps all of Unicode, up to four bytes a character: the output
// grows past its first guess, and pairs that straddle the steps in which the
// text is handed to iconv stay whole.
TEST_F(Gb18030Locale, EveryCharacterComesOutHoweverLongItsBytes) {
  std::u16string faces = u"x";
  std::u16string accents;
  for (int i = 0; i < 40; ++i) {
    faces += u"\U0001F600";
    accents += u"\u00CA";
  }
  const std::vector<std::u16string> commands = {faces, accents, u"\u4E2D\u6587"};
  std::string expected;
  for (const std::u16string& cmd : commands) expected += CommandLine(WholeInSet(kGb18030, cmd));
  EXPECT_EQ(DumpOfCommands(options_, commands), expected);
}

// Options for a locale whose character set is named `set`, its map a copy of
// ISO-8859-1's under that name: the program takes whatever iconv does with
// the name. The locale's own name holds no character set (glibc refuses a
// locale whose name's set is not its own, and ISO-8859-1//IGNORE cannot
// stand in a name).
std::optional<RunOptions> RenamedSetLocale(const std::string& set) {
  static const TempDir dir;  // removed at exit, after every test
  std::string name = "en_US-" + set;
  std::replace(name.begin(), name.end(), '/', '_');
  if (!ReadWholeFile(dir.File(name) + "/LC_CTYPE")) {
    const std::string charmap = dir.File(name + ".charmap");
    const std::string command =
        "zcat /usr/share/i18n/charmaps/ISO-8859-1.gz | sed -e "
        "'s|^<code_set_name> .*|<code_set_name> " +
        set + "|' -e '/^% alias/d' >" + charmap + " && localedef -c -i en_US -f " + charmap + " " +
        dir.File(name) + " >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  if (!ReadWholeFile(dir.File(name) + "/LC_CTYPE")) return std::nullopt;
  RunOptions options;
  options.environment = {"LOCPATH=" + dir.path(), "LC_ALL=" + name};
  return options;
}

// A character set that iconv does not know.
class UnknownCharacterSet : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto options = RenamedSetLocale("A2T-UNKNOWN-SET");
    if (!options) GTEST_SKIP() << "localedef could not build a locale for A2T-UNKNOWN-SET";
    options_ = *options;
  }
  RunOptions options_;
};

TEST_F(UnknownCharacterSet, EveryCharacterBeyondAsciiIsAQuestionMark) {
  EXPECT_EQ(DumpOfCommands(options_, {u"/caf\u00E9 \u20AC\xD800x \U0001F600 \u00FF!"}),
            CommandLine("/caf? ??x ? ?!"));
}

TEST_F(UnknownCharacterSet, AHighSurrogateAtTheCommandsEndPairsWithNothingBeyondIt) {
  ExpectAHighSurrogateAtTheEndToPairWithNothingBeyondIt(options_);
}

// Character sets whose converters hold a character back until they see
// whether the next one combines with it.
struct StatefulSet {
  const char* what;
  const char* source;   // the locale definition
  const char* charmap;  // and the character set, as localedef and iconv name it
  // A character and a mark that the set writes as one character; the set
  // lacks the mark on its own.
  const char16_t* base;
  const char16_t* mark;
};

void PrintTo(const StatefulSet& set, std::ostream* os) { *os << set.charmap; }

class StatefulCharacterSet : public ::testing::TestWithParam<StatefulSet> {
 protected:
  void SetUp() override { UseBuiltLocale(GetParam().source, GetParam().charmap, options_); }

  static std::string Whole(const std::u16string& text) {
    return WholeInSet(GetParam().charmap, text);
  }

  RunOptions options_;
};

TEST_P(StatefulCharacterSet, EveryCommandComesOutWhole) {
  // Each set holds back some of these (Ê in BIG5-HKSCS, か in the JIS X 0213
  // sets), at a command's end, before its partner, or before another one.
  const std::vector<std::u16string> commands = {
      u"x\u00CA", u"x\u304B",       u"\u00CA", u"\u304B\u00CA\u304B",
      u"plain",   u"\u00CA\u030C!", u"\u304B", u"end"};
  std::string expected;
  for (const std::u16string& cmd : commands) expected += CommandLine(Whole(cmd));
  EXPECT_EQ(DumpOfCommands(options_, commands), expected);
}

TEST_P(StatefulCharacterSet, ACharacterThatTheSetLacksIsAQuestionMarkInItsPlace) {
  // U+0E01, a Thai letter, is in none of them.
  EXPECT_EQ(
      DumpOfCommands(options_, {u"\u00CA\u0E01y", u"x\u304B\u0E01"}),
      CommandLine(Whole(u"\u00CA") + "?" + Whole(u"y")) + CommandLine(Whole(u"x\u304B") + "?"));
}

// An unpaired surrogate is a "?" in its place: what the set held before it
// comes out first, and nothing combines across it.
TEST_P(StatefulCharacterSet, AnUnpairedSurrogateIsAQuestionMarkBetweenTheTextsAroundIt) {
  const std::u16string base = GetParam().base;
  const std::u16string mark = GetParam().mark;
  ASSERT_EQ(Whole(base + mark).size(), Whole(base).size()) << "the pair is not one character";
  const std::vector<std::u16string> commands = {
      base + u"\xD800",         base + u"\xDC00",        base + u"\xD800" + mark,
      base + u"\xDC00" + mark,  u"x\xDC00\xD800" + base, base + mark + u"\xD800" + base + mark,
      u"\xD800\U0001F600\xDC00"};
  const std::string expected = CommandLine(Whole(base) + "?") + CommandLine(Whole(base) + "?") +
                               CommandLine(Whole(base) + "??") + CommandLine(Whole(base) + "??") +
                               CommandLine("x??" + Whole(base)) +
                               CommandLine(Whole(base + mark) + "?" + Whole(base + mark)) +
                               CommandLine("???");
  EXPECT_EQ(DumpOfCommands(options_, commands), expected);
}

// After a "?" the converter holds nothing, so a mark that follows has no
// character to combine with; elsewhere it combines as before.
TEST_P(StatefulCharacterSet, AMarkAfterAQuestionMarkHasNothingToCombineWith) {
  const std::u16string base = GetParam().base;
  const std::u16string mark = GetParam().mark;
  const std::vector<std::u16string> commands = {
      u"\u0E01" + mark, u"\u0E01\u0E02" + mark + mark + u"y", u"\u0E01" + base + mark,
      u"\u0E01\u0E02" + base + mark + u"\u0E03" + mark};
  const std::string expected = CommandLine("??") + CommandLine("????" + Whole(u"y")) +
                               CommandLine("?" + Whole(base + mark)) +
                               CommandLine("??" + Whole(base + mark) + "??");
  EXPECT_EQ(DumpOfCommands(options_, commands), expected);
}

// The text reaches iconv in steps; a character and its mark combine wherever
// the step between them falls.
TEST_P(StatefulCharacterSet, ACombinationStaysWholeWhereverItFalls) {
  const std::u16string pair = std::u16string(GetParam().base) + GetParam().mark;
  std::vector<std::u16string> commands;
  std::string expected;
  for (std::size_t lead = 0; lead <= 70; ++lead) {
    commands.push_back(std::u16string(lead, u'x') + pair);
    expected += CommandLine(Whole(commands.back()));
  }
  EXPECT_EQ(DumpOfCommands(options_, commands), expected);
}

// The output grows as a set's characters need: in the middle of a
// conversion, for a "?", and for the character held back to the end.
TEST_P(StatefulCharacterSet, TheOutputGrowsAsTheTextNeeds) {
  const std::u16string eighteen(18, u'\u4E00');  // 36 bytes
  const std::u16string forty(40, u'\u4E00');
  const std::u16string held_last = std::u16string(16, u'\u4E00') + GetParam().base;
  const std::vector<std::u16string> commands = {eighteen + u"\xD800y", eighteen + u"\u0E01y", forty,
                                                held_last};
  EXPECT_EQ(DumpOfCommands(options_, commands),
            CommandLine(Whole(eighteen) + "?" + Whole(u"y")) +
                CommandLine(Whole(eighteen) + "?" + Whole(u"y")) + CommandLine(Whole(forty)) +
                CommandLine(Whole(held_last)));
}

INSTANTIATE_TEST_SUITE_P(
    Sets, StatefulCharacterSet,
    ::testing::Values(StatefulSet{"BIG5_HKSCS", "zh_HK", "BIG5-HKSCS", u"\u00CA", u"\u0304"},
                      StatefulSet{"EUC_JISX0213", "ja_JP", "EUC-JISX0213", u"\u304B", u"\u309A"},
                      StatefulSet{"SHIFT_JISX0213", "ja_JP", "SHIFT_JISX0213", u"\u304B",
                                  u"\u309A"}),
    CaseName());

// A locale's character set under a name of its own, the map a copy of
// ISO-8859-1's: the program goes by the name alone.
struct NamedSet {
  const char* what;
  const char* name;   // the locale's character set
  const char* plain;  // the set that its commands must come out in
};

void PrintTo(const NamedSet& set, std::ostream* os) { *os << set.name; }

class NamedCharacterSet : public ::testing::TestWithParam<NamedSet> {
 protected:
  void SetUp() override {
    const auto options = RenamedSetLocale(GetParam().name);
    if (!options) GTEST_SKIP() << "localedef could not build a locale for " << GetParam().name;
    options_ = *options;
  }

  // Each command of commands, converted by the program and by a plain
  // conversion to the plain set.
  void ExpectPlainConversions(const std::vector<std::u16string>& commands) {
    std::string expected;
    for (const std::u16string& cmd : commands) {
      expected += CommandLine(WithQuestionMarksInSet(GetParam().plain, cmd));
    }
    EXPECT_EQ(DumpOfCommands(options_, commands), expected);
  }

  RunOptions options_;
};

// Characters that the sets lack (a Thai letter, a face, the euro sign in
// some), unpaired surrogates, and characters between them; a character that
// the set lacks after one that it may hold back (\u304B, \u00CA).
TEST_P(NamedCharacterSet, ACharacterThatTheSetLacksIsItsQuestionMark) {
  ExpectPlainConversions({u"/caf\u00E9 \u20AC\xD800x \U0001F600 \u00FF!", u"\u4E00\u0E01\u4E00",
                          u"\u4E00\xD800\u4E00", u"\u4E00\U0001F600b", u"\u4E00\u0E01\u0E02\u4E00z",
                          u"a\u0E01", u"\u0E01", u"\xDC00\u4E00\xD800", u"\u6F22\u0E01\u304B\u309A",
                          u"\u304B\u0E01x", u"\u00CA\u0E01x"});
}

// Sets whose converters write escape sequences: the output's room never ends
// in the middle of a character, wherever the text's escapes fall. The last
// text takes 8 bytes a unit in ISO-2022-CN-EXT (characters of CNS 11643
// planes 7 and 4 in turn, each with its designation and single shift).
TEST_P(NamedCharacterSet, EscapesComeOutOnceAndInPlaceWhereverTheyFall) {
  std::u16string planes;
  for (int i = 0; i < 16; ++i) planes += u"\u3400\u3401";
  const std::u16string texts[] = {
      u"a\u4E00b\u4E01c\u6F22\u31F7\u02E5\u02E5\u02E5\u31F7\u02E9d\u304B\u309A\u3402e", planes};
  std::vector<std::u16string> commands;
  for (const std::u16string& text : texts) {
    for (std::size_t ascii = 0; ascii <= 2; ++ascii) {
      for (std::size_t wide = 0; wide <= 40; ++wide) {
        commands.push_back(std::u16string(ascii, u'x') + std::u16string(wide, u'\u4E00') + text +
                           text);
      }
    }
  }
  ExpectPlainConversions(commands);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, NamedCharacterSet,
    ::testing::Values(NamedSet{"ISO_8859_1_IGNORE", "ISO-8859-1//IGNORE", "ISO-8859-1"},
                      NamedSet{"ISO_8859_1_TRANSLIT", "ISO-8859-1//TRANSLIT", "ISO-8859-1"},
                      NamedSet{"EUC_JISX0213_IGNORE", "EUC-JISX0213//IGNORE", "EUC-JISX0213"},
                      NamedSet{"ISO_2022_JP_3", "ISO-2022-JP-3", "ISO-2022-JP-3"},
                      NamedSet{"ISO_2022_CN_EXT", "ISO-2022-CN-EXT", "ISO-2022-CN-EXT"},
                      NamedSet{"ISO_2022_CN", "ISO-2022-CN", "ISO-2022-CN"},
                      NamedSet{"EBCDIC_IBM037", "IBM037", "IBM037"}),
    CaseName());

// INIS, a subset of ASCII, has no "?" of its own: the ASCII byte stands in.
TEST(SetWithoutQuestionMark, ACharacterThatItLacksIsTheAsciiQuestionMark) {
  const auto options = RenamedSetLocale("INIS");
  if (!options) GTEST_SKIP() << "localedef could not build a locale for INIS";
  EXPECT_EQ(DumpOfCommands(*options, {u"A\u4E00B\xD800"
                                      u"C\U0001F600"}),
            CommandLine("A?B?C?"));
}

// UTF-8//IGNORE is UTF-8 and an option of iconv's.
TEST(Utf8Locale, UnpairedSurrogatesBecomeReplacementCharacters) {
  std::vector<RunOptions> locales;
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C", "LC_ALL=POSIX"}) {
    locales.emplace_back();
    locales.back().environment = {locale};
  }
  const auto suffixed = RenamedSetLocale("UTF-8//IGNORE");
  if (suffixed) locales.push_back(*suffixed);
  EXPECT_EQ(locales.size(), 4u) << "localedef could not build a locale for UTF-8//IGNORE";
  for (const RunOptions& options : locales) {
    TempDir dir;
    RecordSpec r;
    r.cmd = u"\xDC00/\u00E9\U0001F600\0!\xD800"s;
    WriteWholeFile(dir.File(kInput), EncodeFile(1, {r}));
    ExpectSuccess(RunProcess(dir.path(), options));
    EXPECT_EQ(ReadWholeFile(dir.File(kOutput)),
              DumpLine({.cmd = "\xEF\xBF\xBD/\xC3\xA9\xF0\x9F\x98\x80\0!\xEF\xBF\xBD"s}))
        << options.environment.back();
  }
}

#endif

}  // namespace
}  // namespace a2t::testing
