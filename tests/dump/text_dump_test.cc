/*
 * Sends encoded records through a load and a save and compares the bytes that come out. Dump makes
 * the round trip: it places the encoded file in env.input, fills a table from it, saves the table
 * and returns env.output. Tests that need a failing write or another code page stack a platform on
 * env. Line builds the expected text of one record. Single fields come first, then block
 * boundaries, the longest lines, code pages and failed writes.
 */
#include "dump/text_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "support/case_name.h"
#include "support/dump_lines.h"
#include "support/env_wrapper.h"
#include "support/expect_raise.h"
#include "support/fault_env.h"
#include "support/scripted_env.h"
#include "table/action_file_reader.h"
#include "table/action_table.h"
#include "tools/table_bytes.h"

namespace a2t {
namespace {

using namespace std::string_literals;
using testing::ExpectRaise;
using testing::FaultEnv;
using testing::FaultPlan;
using testing::RideRecord;
using testing::ScriptedEnv;
using tools::EncodeFile;
using tools::RecordSpec;

// Loads the records into env and dumps them, through a platform stacked on
// env where one is given; returns what reached the "disk".
std::string Dump(const std::vector<RecordSpec>& records, ScriptedEnv& env,
                 platform::Env* through = nullptr) {
  env.input = EncodeFile(static_cast<std::int32_t>(records.size()), records);
  // The table, the load and the save all use the stacked platform where there is one, but the
  // input is set and the output read on env, so through must pass its file calls on to that same
  // env.
  platform::Env& platform = through != nullptr ? *through : env;
  TActionNameFile table(platform);
  LoadFromFile(table, platform, "actionname-e.dat");
  SaveToTextFile(table, platform, "actionname-e.txt");
  EXPECT_EQ(env.last_output_name, "actionname-e.txt");
  return env.output;
}

std::string Dump(const std::vector<RecordSpec>& records) {
  ScriptedEnv env;
  return Dump(records, env);
}

constexpr auto Line = testing::DumpLine;

TEST(TextDump, WritesTheRideExampleAs133Bytes) {
  const std::string expected =
      "action_begin\tid=1200\ttype=2\tcategory=[pet]\tcategory2={riding,3}\tcmd=[/ride]\t"
      "icon=[ico_ride]\tname=[Ride]\tdesc=[Mount up.]\taction_end\r\n";
  ASSERT_EQ(expected.size(), 133u);
  EXPECT_EQ(Dump({RideRecord(1200)}), expected);
}

TEST(TextDump, AnEmptyTableGivesAnEmptyClosedFile) {
  ScriptedEnv env;
  EXPECT_EQ(Dump({}, env), "");
  EXPECT_TRUE(env.output_closed);
  // With no lines to write, not even an empty write may reach the file, though it is still created
  // and closed.
  EXPECT_TRUE(env.write_sizes.empty());
}

struct LineCase {
  const char* what;
  RecordSpec record;
  std::string line;
};

// Starts from a default record, so a case states only the fields it is about. change is a plain
// function pointer: the lambdas given here cannot capture.
RecordSpec With(void (*change)(RecordSpec&)) {
  RecordSpec r;
  change(r);
  return r;
}

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// label instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class TextDumpLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextDumpLineTest, WritesTheLine) { EXPECT_EQ(Dump({GetParam().record}), GetParam().line); }

const std::string kEmpty = Line({});

INSTANTIATE_TEST_SUITE_P(
    Cases, TextDumpLineTest,
    ::testing::Values(LineCase{"all zero", RecordSpec{}, kEmpty},
                      LineCase{"one common", With([](RecordSpec& r) { r.category2 = {-2}; }),
                               Line({.category2 = "common"})},
                      LineCase{"riding 0 common", With([](RecordSpec& r) {
                                 r.category2 = {-1, 0, -2};
                               }),
                               Line({.category2 = "riding,0,common"})},
                      LineCase{"summon", With([](RecordSpec& r) { r.category = 5; }),
                               Line({.category = "[summon]"})},
                      LineCase{"category 6", With([](RecordSpec& r) { r.category = 6; }),
                               Line({.category = "6"})},
                      LineCase{"category all bits", With([](RecordSpec& r) { r.category = -1; }),
                               Line({.category = "-1"})},
                      LineCase{"minus 3 code", With([](RecordSpec& r) {
                                 r.category2 = {-3, 5};
                               }),
                               Line({.category2 = "-3,5"})},
                      LineCase{"negative numbers", With([](RecordSpec& r) {
                                 r.id = -5;
                                 r.type = INT32_MIN;
                               }),
                               Line({.id = "-5", .type = "-2147483648"})},
                      LineCase{"blank texts", With([](RecordSpec& r) {
                                 // Name, description and command hold nothing above 0x20 and trim
                                 // away to nothing; of the four texts only the icon has something
                                 // left.
                                 r.name = "   ";
                                 r.icon = "\tico\t";
                                 r.desc = "\0\r\n"s;
                                 r.cmd = u"\t \0"s;
                               }),
                               Line({.icon = "ico"})},
                      LineCase{"inner tab and crlf",
                               With([](RecordSpec& r) { r.desc = " a\tb\r\nc "; }),
                               Line({.desc = "a\tb\r\nc"})},
                      LineCase{"zero byte in name", With([](RecordSpec& r) { r.name = "a\0b"s; }),
                               Line({.name = "a\0b"s})},
                      LineCase{"high bytes at ends", With([](RecordSpec& r) {
                                 r.icon = "\xA0i\x7F";
                                 r.name = "\xFFn\xFF";
                               }),
                               Line({.icon = "\xA0i\x7F", .name = "\xFFn\xFF"})},
                      LineCase{"extension byte then trimmed", With([](RecordSpec& r) {
                                 // The literal is split because "\x01AB" would be read as one long
                                 // hex escape. The leading 0x01 calls for the extension byte, so
                                 // the loaded text is 0x01, A, B, C; the 0x01 goes only when the
                                 // dump trims, which leaves "ABC".
                                 r.desc =
                                     "\x01"
                                     "AB";
                                 r.desc_extension = 'C';
                               }),
                               Line({.desc = "ABC"})},
                      LineCase{"zero unit in command",
                               With([](RecordSpec& r) { r.cmd = u"/a\0b"s; }),
                               Line({.cmd = "/a\0b"s})},
                      LineCase{"odd command length", With([](RecordSpec& r) {
                                 // Three units take 6 bytes. A stored length of 7 still halves to
                                 // 3 units, so the odd byte must not show in the line.
                                 r.cmd = u"/go";
                                 r.cmd_odd = true;
                               }),
                               Line({.cmd = "/go"})}),
    testing::CaseName());

TEST(TextDump, ACommandThatTheInputCutsShortShowsWhatArrived) {
  RecordSpec r;
  r.cmd = u" /x ";
  r.cmd_bytes = 0xFFFFFFFF;  // the file ends after four of its code units
  ScriptedEnv env;
  env.input = EncodeFile(1, {r});
  TActionNameFile table(env);
  // The stored length asks for 0xFFFFFFFF / 2 = 2147483647 units of two bytes. With 32-bit
  // pointers that plus a block header exceeds SIZE_MAX, so the load itself must fail and there is
  // no table to dump.
  if constexpr (sizeof(void*) < 8) {
    EXPECT_THROW(LoadFromFile(table, env, "actionname-e.dat"), EOutOfMemory) << "4 GiB in 32 bits";
    return;
  }
  LoadFromFile(table, env, "actionname-e.dat");
  SaveToTextFile(table, env, "actionname-e.txt");
  // Only the four units that arrived may count, not the stored length; trimming then takes a blank
  // off each end of them.
  EXPECT_EQ(env.output, Line({.cmd = "/x"}));
}

TEST(TextDump, TheDumpIsItsLinesInTableOrderWrittenInWholeBlocks) {
  std::vector<RecordSpec> records;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    RecordSpec r = RideRecord(i);
    // Names of 0 to 39 letters vary the line lengths, so line ends fall at shifting places within
    // the 128-byte blocks.
    r.name = std::string(static_cast<std::size_t>(i), 'n');
    records.push_back(r);
    expected += Line({.id = std::to_string(i),
                      .type = "2",
                      .category = "[pet]",
                      .category2 = "riding,3",
                      .cmd = "/ride",
                      .icon = "ico_ride",
                      .name = r.name,
                      .desc = "Mount up."});
  }
  ScriptedEnv env;
  EXPECT_EQ(Dump(records, env), expected);
  // Written as i + 1 < size() because size() - 1 would wrap around if nothing had been written.
  // The last block is left out, as it may be short.
  for (std::size_t i = 0; i + 1 < env.write_sizes.size(); ++i) EXPECT_EQ(env.write_sizes[i], 128u);
  // Rounds up: 133 bytes, for instance, need (133 + 127) / 128 = 2 writes.
  EXPECT_EQ(env.write_sizes.size(), (expected.size() + 127) / 128);
}

// The longest numbers and labels, every list and text at its longest, and
// commands of every length around the room that the writer's buffer keeps
// for a line's text after the command: each line is written whole, and the
// dump in whole blocks.
TEST(TextDump, LinesAtTheirLongestAreWrittenWhole) {
  RecordSpec r;
  r.id = INT32_MIN;
  r.type = INT32_MIN;
  r.category = INT32_MIN;
  // 255 is the most that the one-byte count can name. At 11 characters a code and 254 commas, the
  // list alone takes 3059 characters of each line.
  r.category2.assign(255, INT32_MIN);
  r.icon = std::string(255, 'i');
  r.name = std::string(255, 'n');
  r.desc = "\x01" + std::string(254, 'd');  // 256 bytes with the extension, the 0x01 trimmed
  r.desc_extension = 'e';
  std::string codes = "-2147483648";
  for (int i = 1; i < 255; ++i) codes += ",-2147483648";
  std::vector<RecordSpec> records;
  std::string expected;
  for (std::size_t length : {0, 1, 3000, 3200, 3250, 3300, 3350, 4000, 4095, 4096, 4097, 9000}) {
    // Each start is tried with its two neighbours above, so 4095 also gives 4096 and 4097, and a
    // limit that is off by one shows on either side.
    for (std::size_t more = 0; more < 3; ++more) {
      r.cmd = std::u16string(length + more, u'c');
      records.push_back(r);
      expected += Line({.id = "-2147483648",
                        .type = "-2147483648",
                        .category = "-2147483648",
                        .category2 = codes,
                        .cmd = std::string(length + more, 'c'),
                        .icon = r.icon,
                        .name = r.name,
                        .desc = std::string(254, 'd') + "e"});
    }
  }
  ScriptedEnv env;
  EXPECT_EQ(Dump(records, env), expected);
  for (std::size_t i = 0; i + 1 < env.write_sizes.size(); ++i) ASSERT_EQ(env.write_sizes[i], 128u);
}

// A code page of the test's own: each unit becomes the byte that map gives.
class MappedCodePage : public testing::EnvWrapper {
 public:
  MappedCodePage(platform::Env& target, char (*map)(char16_t)) : EnvWrapper(target), map_(map) {}
  IoCode WideToAnsi(std::u16string_view text, std::string& out) override {
    out.clear();
    for (const char16_t unit : text) out += map_(unit);
    return kIoOk;
  }

 private:
  char (*map_)(char16_t);
};

std::string DumpOfCommands(const std::vector<std::u16string>& commands, char (*map)(char16_t)) {
  std::vector<RecordSpec> records;
  for (const std::u16string& cmd : commands) {
    RecordSpec r;
    r.cmd = cmd;
    records.push_back(r);
  }
  ScriptedEnv env;
  MappedCodePage code_page(env, map);
  return Dump(records, env, &code_page);
}

std::string CommandLine(std::string cmd) { return Line({.cmd = cmd}); }

// Commands all in ASCII may skip the code page only where it writes every
// ASCII character as itself: one that writes a single one otherwise, the
// first, a letter or the last, gets every command.
TEST(TextDump, CommandsGoThroughACodePageThatWritesAnyAsciiCharacterOtherwise) {
  const struct {
    const char* what;
    char (*map)(char16_t);
    std::u16string cmd;
    std::string line;
  } cases[] = {
      {"zero as 1", [](char16_t u) { return u == 0 ? '\x01' : static_cast<char>(u); }, u"/a\0b"s,
       "/a\x01"
       "b"},
      {"r as R", [](char16_t u) { return u == 'r' ? 'R' : static_cast<char>(u); }, u"/ride",
       "/Ride"},
      {"7F as 3F", [](char16_t u) { return u == 0x7F ? '?' : static_cast<char>(u); }, u"/a\x7F",
       "/a?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DumpOfCommands({c.cmd}, c.map), CommandLine(c.line)) << c.what;
  }
}

// Where the code page writes ASCII as itself, a command with one character
// beyond ASCII, at any place, still goes through it whole.
TEST(TextDump, ACommandWithACharacterBeyondAsciiGoesThroughTheCodePage) {
  // Everything from 0x80 up becomes '#', so a unit merely cut down to its low byte would show:
  // 0xE9 would leave the byte 0xE9 instead.
  const auto map = [](char16_t u) { return u < 0x80 ? static_cast<char>(u) : '#'; };
  std::vector<std::u16string> commands;
  std::string expected;
  // These lengths fit the steps of NarrowAscii: units one by one below four, then groups of four,
  // with the last four taken again when some are left over. Nine units are checked as 0 to 3, 4 to
  // 7 and 5 to 8.
  for (std::size_t n = 1; n <= 9; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      std::u16string cmd(n, u'c');
      // 0x80 is the first unit beyond ASCII, so a limit set one too high is caught as well.
      cmd[at] = at % 2 ? u'\x80' : u'\xE9';
      std::string line(n, 'c');
      line[at] = '#';
      commands.push_back(cmd);
      expected += CommandLine(line);
    }
  }
  EXPECT_EQ(DumpOfCommands(commands, map), expected);
}

TEST(TextDump, AFailingBlockEndsTheDumpWithWholeBlocksOnDisk) {
  std::vector<RecordSpec> records(10, RideRecord(1200));
  const std::string whole = Dump(records);
  // Ten lines of 133 bytes make 1330: ten blocks of 128 and a last one of 50. blocks is therefore
  // 11, and the short last write gets its turn to fail too.
  const std::size_t blocks = (whole.size() + 127) / 128;
  for (std::size_t k = 0; k < blocks; ++k) {
    ScriptedEnv env;
    // Writes are counted from 1 here, so failing number k + 1 lets k whole blocks through; for k =
    // 0 the file stays empty.
    FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kWrite, k + 1));
    ExpectRaise<EInOutError>([&] { Dump(records, env, &faults); }, "Disk full");
    EXPECT_EQ(env.output, whole.substr(0, 128 * k));
    EXPECT_EQ(faults.Writes(), k + 1) << "nothing is written past a failed write";
  }
}

}  // namespace
}  // namespace a2t
