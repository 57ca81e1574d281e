/*
 * Feeds encoded byte strings through LoadFromFile and compares the table, the exception raised and
 * the env's counters with what the bytes call for. Simple cases load into the fixture's table;
 * those that need a second load or injected faults build their own env and table, with the env
 * first because the table gives its blocks back through it. Failure cases look at the table after
 * the exception, since what was read before it must stay. The path cases load the same bytes in
 * reads of different sizes and compare the entries as text.
 */
#include "table/action_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "support/case_name.h"
#include "support/expect_raise.h"
#include "support/fault_env.h"
#include "support/scripted_env.h"
#include "table/action_table.h"
#include "table/input_buffer.h"
#include "tools/table_bytes.h"

namespace a2t {
namespace {

using testing::ExpectRaise;
using testing::FaultEnv;
using testing::FaultPlan;

using testing::ScriptedEnv;
using tools::AppendU32;
using tools::EncodeFile;
using tools::Field;
using tools::FieldAt;
using tools::OffsetOf;
using tools::RecordSpec;

// Takes ints, so that a list may hold 0xFF without a narrowing error. Zeros are kept, because each
// value is appended on its own.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Built from pointer and size, so zero bytes inside or at the end of a text count in a comparison.
std::string Text(const AnsiText& t) { return {t.data, t.size}; }
std::u16string Text(const WideText& t) { return {t.data, t.size}; }
std::vector<std::int32_t> Codes(const CodeList& c) { return {c.begin(), c.end()}; }

// Two gigabytes and more cannot be had in a 32-bit process.
constexpr int kAddressBits = 8 * sizeof(void*);

// The stored lengths are checked as well as the texts, so an entry whose length was read while its
// text was not does not pass.
bool IsPristine(const TActionEntry& e) {
  return e.FirstWord == 0 && e.Id == 0 && e.ActionType == 0 && e.Category == 0 &&
         e.Category2Count == 0 && e.Category2.empty() && e.NameLen == 0 && e.Name.empty() &&
         e.IconLen == 0 && e.Icon.empty() && e.DescLen == 0 && e.Desc.empty() && e.CmdBytes == 0 &&
         e.Cmd.size == 0;
}

class ReaderTest : public ::testing::Test {
 protected:
  // The input must be set before the load, because the scripted open fails without it. The result
  // is the fixture's own table, so a second call would load into one that is already filled.
  TActionNameFile& Load(std::string bytes) {
    env_.input = std::move(bytes);
    LoadFromFile(table_, env_, "actionname-e.dat");
    return table_;
  }

  // Declared before table_, so that it is built first and destroyed last.
  ScriptedEnv env_;
  TActionNameFile table_{env_};
};

TEST_F(ReaderTest, NewTableIsEmpty) {
  EXPECT_EQ(table_.Count, 0);
  EXPECT_EQ(table_.Entries.size, 0u);
  EXPECT_EQ(env_.allocations, 0u);
}

// The values are picked to expose mix-ups: a first word with its top bit set, negative numbers, a
// zero byte inside the name, and a command whose blanks at both ends must come through untrimmed.
TEST_F(ReaderTest, ReadsEveryFieldOfACompleteRecord) {
  RecordSpec r;
  r.first_word = 0xDEADBEEF;
  r.id = 1200;
  r.type = -7;
  r.category = 4;
  r.category2 = {-1, 3};
  r.name = std::string("Ri\0de", 5);
  r.icon = "ico_ride";
  r.desc = "Mount up.";
  r.cmd = u" /ride ";
  TActionNameFile& t = Load(EncodeFile(1, {r}));
  ASSERT_EQ(t.Count, 1);
  ASSERT_EQ(t.Entries.size, 1u);
  const TActionEntry& e = t.Entries.data[0];
  EXPECT_EQ(e.FirstWord, 0xDEADBEEFu);
  EXPECT_EQ(e.Id, 1200);
  EXPECT_EQ(e.ActionType, -7);
  EXPECT_EQ(e.Category, 4);
  EXPECT_EQ(e.Category2Count, 2);
  EXPECT_EQ(Codes(e.Category2), (std::vector<std::int32_t>{-1, 3}));
  EXPECT_EQ(e.NameLen, 5);
  EXPECT_EQ(Text(e.Name), std::string("Ri\0de", 5));
  EXPECT_EQ(e.IconLen, 8);
  EXPECT_EQ(Text(e.Icon), "ico_ride");
  EXPECT_EQ(e.DescLen, 9);
  EXPECT_EQ(Text(e.Desc), "Mount up.");
  // CmdBytes counts bytes, while Cmd counts code units: seven units of two bytes each.
  EXPECT_EQ(e.CmdBytes, 14u);
  EXPECT_EQ(Text(e.Cmd), u" /ride ");
  EXPECT_EQ(e.Cmd.filled, 7u);
}

// Files whose outcome is "no failure, this many pristine entries".
struct ShortFileCase {
  const char* what;
  std::string bytes;
  std::int32_t count;
};

// Without this, gtest would print a failing case as the raw bytes of the object.
void PrintTo(const ShortFileCase& c, std::ostream* os) { *os << c.what; }

class ShortFileTest : public ReaderTest, public ::testing::WithParamInterface<ShortFileCase> {};

TEST_P(ShortFileTest, GivesPristineEntriesWithoutFailure) {
  TActionNameFile& t = Load(GetParam().bytes);
  EXPECT_EQ(t.Count, GetParam().count);
  ASSERT_EQ(t.Entries.size, static_cast<std::uint32_t>(GetParam().count));
  for (const TActionEntry& e : t.Entries) EXPECT_TRUE(IsPristine(e));
}

// A count cut by the end keeps the bytes that arrived as its low ones: 02 alone is a count of 2,
// and 03 00 is a count of 3. The list is then sized from that count, although no record follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortFileTest,
    ::testing::Values(ShortFileCase{"empty file", "", 0},
                      ShortFileCase{"zero count", Bytes({0, 0, 0, 0}), 0},
                      ShortFileCase{"single byte 02", Bytes({2}), 2},
                      ShortFileCase{"count cut after two bytes", Bytes({3, 0}), 3},
                      ShortFileCase{"count of 5 and nothing else", Bytes({5, 0, 0, 0}), 5}),
    testing::CaseName());

// The count promises three records and one follows. Running out of input is not a failure, so the
// list keeps its three entries.
TEST_F(ReaderTest, EntriesPastTheEndOfTheInputStayPristine) {
  RecordSpec r;
  r.id = 9;
  r.name = "one";
  TActionNameFile& t = Load(EncodeFile(3, {r}));
  ASSERT_EQ(t.Entries.size, 3u);
  EXPECT_EQ(t.Entries.data[0].Id, 9);
  EXPECT_EQ(Text(t.Entries.data[0].Name), "one");
  EXPECT_TRUE(IsPristine(t.Entries.data[1]));
  EXPECT_TRUE(IsPristine(t.Entries.data[2]));
}

// The record has an empty command, so a CmdBytes of 0 shows that none of the trailing text was
// taken into it.
TEST_F(ReaderTest, TrailingBytesAreIgnored) {
  RecordSpec r;
  r.id = 1;
  TActionNameFile& t = Load(EncodeFile(1, {r}) + "trailing garbage");
  ASSERT_EQ(t.Entries.size, 1u);
  EXPECT_EQ(t.Entries.data[0].Id, 1);
  EXPECT_EQ(t.Entries.data[0].CmdBytes, 0u);
}

TEST_F(ReaderTest, ANumberCutByTheEndKeepsTheBytesThatArrivedAsItsLowBytes) {
  RecordSpec r;
  r.first_word = 0x11111111;
  r.id = 0x00AB1234;
  r.type = 7;
  // The id is stored as 34 12 AB 00 and the file ends after 34 12, which gives 0x1234, or 4660.
  // The type that was encoded as 7 never arrives and stays 0.
  TActionNameFile& t = Load(EncodeFile(1, {r}, {.field = Field::kId, .into = 2}));
  ASSERT_EQ(t.Entries.size, 1u);
  EXPECT_EQ(t.Entries.data[0].FirstWord, 0x11111111u);
  EXPECT_EQ(t.Entries.data[0].Id, 4660);
  EXPECT_EQ(t.Entries.data[0].ActionType, 0);
}

TEST_F(ReaderTest, ListsAndStringsCutByTheEndKeepTheirStoredSizes) {
  RecordSpec r;
  r.category2 = {-1, -2, 77};
  // The first code and half of the second.
  TActionNameFile& t = Load(EncodeFile(1, {r}, {.field = Field::kCategory2, .into = 4 + 2}));
  const TActionEntry& e = t.Entries.data[0];
  EXPECT_EQ(e.Category2Count, 3);
  // The second code, -2, is stored as FE FF FF FF. Only FE FF arrive, and they are not
  // sign-extended, so it reads as 65534. The third code keeps its place in the list as 0.
  EXPECT_EQ(Codes(e.Category2), (std::vector<std::int32_t>{-1, 0xFFFE, 0}));
  EXPECT_EQ(e.NameLen, 0);
  EXPECT_TRUE(e.Name.empty());

  RecordSpec s;
  s.name = "abcdef";
  ScriptedEnv env;
  env.input = EncodeFile(1, {s}, {.field = Field::kName, .into = 2});
  TActionNameFile u(env);
  LoadFromFile(u, env, "x");
  // The length byte says 6, so the text has six bytes, and zeros stand for the four letters that
  // never arrived.
  EXPECT_EQ(Text(u.Entries.data[0].Name), std::string("ab\0\0\0\0", 6));
}

TEST_F(ReaderTest, ACommandCutByTheEndIsSizedFromCmdBytesAndFilledAsFarAsTheInputWent) {
  RecordSpec r;
  r.cmd = u"AB";
  r.cmd_bytes = 0xFFFFFFFF;
  // One code unit of the command and half of the next.
  const std::string bytes = EncodeFile(1, {r}, {.field = Field::kCmd, .into = 2 + 1});
  // A block of almost 4 GiB has no room in a 32-bit address space, so there the load can only
  // fail, and the checks below are left out.
  if constexpr (kAddressBits < 64) {
    env_.input = bytes;
    EXPECT_THROW(LoadFromFile(table_, env_, "x"), EOutOfMemory) << "4 GiB in a 32-bit process";
    return;
  }
  TActionNameFile& t = Load(bytes);
  const TActionEntry& e = t.Entries.data[0];
  EXPECT_EQ(e.CmdBytes, 0xFFFFFFFFu);
  // CmdBytes is halved and rounded down: 4294967295 / 2 gives 2147483647 units, and the odd byte
  // makes none.
  EXPECT_EQ(e.Cmd.size, 2147483647u);
  // The input ends after 41 00 42. The second unit counts as filled although its high byte is
  // missing; that byte stays zero, so the unit still reads as B.
  EXPECT_EQ(e.Cmd.filled, 2u);
  EXPECT_EQ(e.Cmd.data[0], u'A');
  EXPECT_EQ(e.Cmd.data[1], u'B');
  EXPECT_EQ(e.Cmd.data[2147483646], 0);
}

struct DescCase {
  const char* what;
  std::string stored;                      // the DescLen bytes
  std::optional<char> after;               // the byte that follows them
  std::optional<std::uint32_t> cmd_bytes;  // and then CmdBytes, or the end of the file
  std::string expected;                    // Desc afterwards
};

void PrintTo(const DescCase& c, std::ostream* os) { *os << c.what; }

class DescTest : public ReaderTest, public ::testing::WithParamInterface<DescCase> {};

TEST_P(DescTest, ExtensionByteFollowsOnlyALeading01) {
  const DescCase& c = GetParam();
  RecordSpec r;
  r.desc = c.stored;
  r.desc_extension = c.after;
  r.cmd_bytes = c.cmd_bytes;
  // Without cmd_bytes the file is cut where that field would begin, so the reader meets the end
  // right after the description.
  TActionNameFile& t =
      Load(c.cmd_bytes ? EncodeFile(1, {r}) : EncodeFile(1, {r}, {.field = Field::kCmdBytes}));
  const TActionEntry& e = t.Entries.data[0];
  // DescLen stays as stored and does not count the extension byte. For 01 A B followed by C it is
  // 3, while Desc has four bytes.
  EXPECT_EQ(e.DescLen, c.stored.size());
  EXPECT_EQ(Text(e.Desc), c.expected);
  // Each case that stores a CmdBytes has its own value. A reader that took one byte too many, or
  // left one, would read this number from the wrong place.
  EXPECT_EQ(e.CmdBytes, c.cmd_bytes.value_or(0));
}

// The literals are split after \x01 because a hex escape swallows every hex digit that follows,
// and A, B and C are such digits; Z is not, so "\x01Z" can stay whole. In the last case the
// extension byte is missing from the file, yet Desc still has room for it, as a zero.
INSTANTIATE_TEST_SUITE_P(Cases, DescTest,
                         ::testing::Values(DescCase{"leading 01 takes 43",
                                                    "\x01"
                                                    "AB",
                                                    'C', 2,
                                                    "\x01"
                                                    "ABC"},
                                           DescCase{"lone 01 takes next", "\x01", 'Z', 4, "\x01Z"},
                                           DescCase{"01 not first", "A\x01", std::nullopt, 6,
                                                    "A\x01"},
                                           DescCase{"empty", "", std::nullopt, 8, ""},
                                           DescCase{"extension cut by end", "\x01", std::nullopt,
                                                    std::nullopt, std::string("\x01\x00", 2)}),
                         testing::CaseName());

TEST_F(ReaderTest, AnOddCmdBytesLeavesItsLastByteToTheNextRecord) {
  RecordSpec first;
  first.cmd = u"AB";
  first.cmd_odd = true;
  RecordSpec second;
  second.first_word = 0x00000043;  // its low byte is the one CmdBytes named
  second.id = 2;
  std::string bytes = EncodeFile(2, {first, second});
  TActionNameFile& t = Load(bytes);
  ASSERT_EQ(t.Entries.size, 2u);
  // Five bytes are announced and two units use four of them. Skipping the fifth would shift the
  // second record by a byte and turn its first word into 0x02000000.
  EXPECT_EQ(t.Entries.data[0].CmdBytes, 5u);
  EXPECT_EQ(Text(t.Entries.data[0].Cmd), u"AB");
  EXPECT_EQ(t.Entries.data[1].FirstWord, 0x43u);
  EXPECT_EQ(t.Entries.data[1].Id, 2);
}

TEST_F(ReaderTest, CmdBytesZeroAndOneGiveAnEmptyCommand) {
  for (std::uint32_t cmd_bytes : {0u, 1u}) {
    RecordSpec r;
    r.cmd_bytes = cmd_bytes;
    ScriptedEnv env;
    // For a CmdBytes of 1 the 07 is the byte that it names, which is too little for a code unit;
    // for 0 it is merely a trailing byte.
    env.input = EncodeFile(1, {r}) + "\x07";
    TActionNameFile t(env);
    LoadFromFile(t, env, "x");
    EXPECT_EQ(t.Entries.data[0].CmdBytes, cmd_bytes);
    EXPECT_EQ(t.Entries.data[0].Cmd.size, 0u);
  }
}

TEST_F(ReaderTest, ANegativeCountIsARangeErrorBeforeAnythingElseIsRead) {
  env_.input = Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + std::string(100, 'x');
  // The first read then delivers the count and nothing more, so a read count of 1 proves that the
  // failure came before a second read.
  env_.read_chunk = 4;
  ExpectRaise<ERangeError>([&] { LoadFromFile(table_, env_, "actionname-e.dat"); },
                           "Range check error");
  // The count is stored before it is checked, so the rejected value can still be seen in the
  // table.
  EXPECT_EQ(table_.Count, -1);
  EXPECT_EQ(table_.Entries.size, 0u);
  EXPECT_EQ(env_.reads, 1u);
  EXPECT_EQ(env_.allocations, 0u);
}

TEST_F(ReaderTest, ACountWhoseListWouldPass2GiBIsARangeError) {
  // The greatest count whose list fits in INT32_MAX bytes. If an entry took 100 bytes, that would
  // be 21474836. One more must be refused before memory is asked for, while this count itself must
  // load.
  const std::int64_t largest = INT32_MAX / sizeof(TActionEntry);
  std::string bytes;
  AppendU32(bytes, static_cast<std::uint32_t>(largest + 1));
  env_.input = bytes;
  EXPECT_THROW(LoadFromFile(table_, env_, "x"), ERangeError);
  EXPECT_EQ(env_.allocations, 0u);

  ScriptedEnv env;
  bytes.clear();
  AppendU32(bytes, static_cast<std::uint32_t>(largest));
  env.input = bytes;
  TActionNameFile t(env);
  if constexpr (kAddressBits < 64) {
    EXPECT_THROW(LoadFromFile(t, env, "x"), EOutOfMemory) << "2 GiB in a 32-bit process";
    return;
  }
  LoadFromFile(t, env, "x");
  EXPECT_EQ(t.Entries.size, largest);
  // The file holds nothing but the count, so even the entry at the far end of the list must be
  // untouched.
  EXPECT_TRUE(IsPristine(t.Entries.data[largest - 1]));
}

TEST_F(ReaderTest, MemoryThatCannotBeHadIsEOutOfMemoryAndTheTableKeepsWhatWasRead) {
  RecordSpec r;
  r.id = 5;
  r.name = "n";
  RecordSpec big = r;
  big.cmd = std::u16string(200000, u'x');  // large enough for a block of its own
  env_.input = EncodeFile(2, {r, big});
  // The first block holds the list and the name.
  FaultEnv faults(env_, FaultPlan::Of(FaultPlan::Kind::kAllocation, 2));
  // Built on the FaultEnv and not on env_, so that the table's requests for memory pass through
  // the plan.
  TActionNameFile t(faults);
  ExpectRaise<EOutOfMemory>([&] { LoadFromFile(t, faults, "x"); }, "Out of memory");
  EXPECT_EQ(t.Count, 2);
  EXPECT_EQ(t.Entries.data[0].Id, 5);
  EXPECT_EQ(Text(t.Entries.data[0].Name), "n");
  // CmdBytes is stored before the block is asked for: 200000 units make 400000 bytes. Cmd.size
  // must stay 0 when the block is refused, or it would promise units that have no memory.
  EXPECT_EQ(t.Entries.data[1].CmdBytes, 400000u);
  EXPECT_EQ(t.Entries.data[1].Cmd.size, 0u);
}

// The message names the full path and gives the system's words without the
// blanks and full stops that end them; what stands before those stays.
TEST_F(ReaderTest, AnInputThatCannotBeOpenedIsEFOpenErrorWithTheSystemsWordsTrimmed) {
  const struct {
    const char* system_text;
    const char* words;
  } cases[] = {
      {"No such file or directory. \r\n", "No such file or directory"},
      {"Access is denied.\r\n", "Access is denied"},
      {"Is a directory", "Is a directory"},
      {" e.g. this.", " e.g. this"},
      {"...\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system_text);
    // The input is left unset throughout, so every open fails with the text set here.
    env_.open_failure_text = c.system_text;
    // When trimming leaves nothing, as with "...\n", the message still ends with the full stop and
    // the blank that follow the path.
    ExpectRaise<EFOpenError>(
        [&] { LoadFromFile(table_, env_, "actionname-e.dat"); },
        std::string("Cannot open file \"/scripted/actionname-e.dat\". ") + c.words);
    EXPECT_EQ(table_.Count, 0);
    EXPECT_EQ(env_.allocations, 0u);
  }
}

TEST_F(ReaderTest, ReadsGoThroughABufferAndStopAtTheEnd) {
  std::vector<RecordSpec> records(500);
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].id = static_cast<std::int32_t>(i);
    records[i].name = "name";
    records[i].category2 = {1, 2, 3};
    records[i].cmd = u"/cmd";
  }
  // Twice as many records are promised as follow, so the reader reaches the end with 500 entries
  // still to go.
  TActionNameFile& t = Load(EncodeFile(1000, records));
  EXPECT_EQ(t.Entries.data[499].Id, 499);
  EXPECT_TRUE(IsPristine(t.Entries.data[500]));
  // A record here takes 48 bytes, so the file has 24,004. Reading it field by field would need
  // thousands of calls; the limit of three includes the one that finds the end.
  EXPECT_LE(env_.reads, 3u);
  // The end must be remembered: the entries that stay empty may not send the reader back to the
  // file.
  EXPECT_EQ(env_.reads_after_end, 1u);
}

TEST_F(ReaderTest, AReadThatFailsIsEInOutErrorAndTheTableKeepsWhatCameBefore) {
  RecordSpec r;
  r.id = 1;
  r.name = "abc";
  const std::vector<RecordSpec> records = {r, r};
  env_.input = EncodeFile(2, records);
  // Reads of one byte let the failure fall at an exact place, after the first letter of the name
  // has been delivered.
  env_.read_chunk = 1;
  const std::size_t inside_the_name = OffsetOf(records, {.field = Field::kName, .into = 1});
  FaultEnv faults(env_, FaultPlan::Of(FaultPlan::Kind::kReadFrom, inside_the_name));
  TActionNameFile t(faults);
  ExpectRaise<EInOutError>([&] { LoadFromFile(t, faults, "actionname-e.dat"); }, "I/O error 30");
  const TActionEntry& e = t.Entries.data[0];
  EXPECT_EQ(e.Id, 1);
  EXPECT_EQ(e.NameLen, 3);
  // The name already has its full length when the read fails, so the letters that did not arrive
  // are zeros.
  EXPECT_EQ(Text(e.Name), std::string("a\0\0", 3));
  EXPECT_EQ(e.IconLen, 0);
  EXPECT_TRUE(IsPristine(t.Entries.data[1]));
  EXPECT_EQ(faults.FailedReads(), 1u) << "the file is not asked again";
}

// Everything that an entry holds, spelled out for comparison.
std::string Describe(const TActionEntry& e) {
  // Each length stands before its text, so two entries that divide the same bytes differently
  // between their fields cannot look alike.
  std::string out = std::to_string(e.FirstWord) + " " + std::to_string(e.Id) + " " +
                    std::to_string(e.ActionType) + " " + std::to_string(e.Category) + " " +
                    std::to_string(e.Category2Count) + ":";
  for (const std::int32_t code : e.Category2) out += std::to_string(code) + ",";
  out += " " + std::to_string(e.NameLen) + ":" + Text(e.Name);
  out += " " + std::to_string(e.IconLen) + ":" + Text(e.Icon);
  out += " " + std::to_string(e.DescLen) + ":" + Text(e.Desc);
  out += " " + std::to_string(e.CmdBytes) + ":" + std::to_string(e.Cmd.filled) + ":";
  // Units go out as numbers, which keeps zero units and those beyond a char visible in the text.
  for (const char16_t unit : Text(e.Cmd)) out += std::to_string(unit) + ",";
  return out;
}

// Records of every shape, each field's length varying, so that the ends of
// bufferfuls fall at every kind of place inside them.
std::vector<RecordSpec> VariedRecords(int n) {
  std::vector<RecordSpec> records(n);
  for (int i = 0; i < n; ++i) {
    RecordSpec& r = records[i];
    r.first_word = 0xA0000000u + i;
    r.id = i;
    r.type = -i;
    r.category = i % 9;
    // The five lengths below repeat after 4, 23, 5, 31 and 41 records. These numbers share no
    // factor, so no combination of lengths comes back within 584,660 records.
    r.category2.assign(i % 4, -2 + i % 7);
    r.name.assign(i % 23, static_cast<char>('a' + i % 26));
    r.icon.assign(i % 5 * 3, 'i');
    r.desc.assign(i % 31, 'd');
    // An empty description has no first byte to set, so records 0, 186, 372 and so on are passed
    // over. Record 12 gets twelve bytes that begin with 01, and an X after them.
    if (i % 6 == 0 && !r.desc.empty()) {
      r.desc[0] = '\x01';
      r.desc_extension = 'X';
    }
    r.cmd.assign(i % 41, static_cast<char16_t>(0x100 + i));
    r.cmd_odd = i % 11 == 0;
  }
  return records;
}

// Every entry of the table that bytes hold, spelled out, loaded through
// reads of read_chunk bytes at most.
std::vector<std::string> LoadedEntries(const std::string& bytes, std::size_t read_chunk) {
  ScriptedEnv env;
  env.input = bytes;
  env.read_chunk = read_chunk;
  TActionNameFile t(env);
  LoadFromFile(t, env, "x");
  // The entries are turned into text while the table is alive, because their texts lie in blocks
  // that go when it does.
  std::vector<std::string> entries;
  for (const TActionEntry& e : t.Entries) entries.push_back(Describe(e));
  return entries;
}

// The reader takes a record's head from the buffer in place when the buffer
// holds as much as the longest head, and field by field when it does not;
// both must read the same.
TEST(ReaderPaths, RecordsCutByTheEndOfABufferfulReadAsWholeOnesDo) {
  const std::string bytes = EncodeFile(5000, VariedRecords(5000));
  const auto field_by_field = LoadedEntries(bytes, 1);  // every field cut across reads
  ASSERT_EQ(field_by_field.size(), 5000u);
  // Comparing the two paths would not notice a mistake that both make, so the last entry is
  // checked against known numbers. The first word has ten digits, and " 4999 " adds six
  // characters, hence the 16.
  EXPECT_EQ(field_by_field.back().substr(0, 16), std::to_string(0xA0000000u + 4999) + " 4999 ");
  // 97 and 4099 are primes, so the ends of the reads drift through the records instead of meeting
  // each at the same place. SIZE_MAX lets a read deliver all that the reader asks for.
  for (const std::size_t chunk : {std::size_t{97}, std::size_t{4099}, SIZE_MAX}) {
    const auto in_place = LoadedEntries(bytes, chunk);
    ASSERT_EQ(in_place.size(), field_by_field.size());
    for (std::size_t i = 0; i < in_place.size(); ++i) {
      ASSERT_EQ(in_place[i], field_by_field[i]) << "entry " << i << ", reads of " << chunk;
    }
  }
}

// Heads of the greatest length, 1,810 bytes, that begin where the buffer
// holds exactly as many, one fewer or one more.
TEST(ReaderPaths, TheLongestHeadsReadTheSameWhereverTheBufferEnds) {
  std::vector<RecordSpec> records(8);
  for (std::size_t i = 0; i < records.size(); ++i) {
    RecordSpec& r = records[i];
    r.id = static_cast<std::int32_t>(i);
    r.category2.assign(255, static_cast<std::int32_t>(i));
    r.name.assign(255, 'n');
    r.icon.assign(255, 'i');
    r.desc = "\x01" + std::string(254, 'd');
    r.desc_extension = static_cast<char>('a' + i);
    // Each command is one unit longer than the last, so the later heads start at changing
    // distances from the ends of the reads.
    r.cmd.assign(i, u'c');
  }
  const std::string bytes = EncodeFile(8, records);
  const auto field_by_field = LoadedEntries(bytes, 1);
  ASSERT_EQ(field_by_field.size(), 8u);
  // Record 0 is a head alone: each read ends where the next record's head
  // begins, give or take a byte.
  const std::size_t second = OffsetOf(records, {.record = 1});
  // The numbers take 16 bytes, the codes 1 + 1020, the three texts 3 x 256, the extension byte 1
  // and CmdBytes 4, which makes 1810.
  ASSERT_EQ(second - OffsetOf(records, {.record = 0}), 1810u);
  // The count's 4 bytes put the second record at 1814, so the reads take at most 1813, 1814 and
  // 1815 bytes.
  for (const std::size_t chunk : {second - 1, second, second + 1}) {
    EXPECT_EQ(LoadedEntries(bytes, chunk), field_by_field) << "reads of " << chunk;
  }
}

// Wherever the reads begin to fail, the load raises EInOutError with the
// read's code and reads no further: the entries before the one that it was
// filling are whole, those after it untouched.
TEST(ReaderFailure, AReadThatFailsAnywhereStopsTheLoadWithItsCode) {
  std::vector<RecordSpec> records = VariedRecords(6);
  records[3].cmd.assign(3 * InputBuffer::kCapacity, u'c');  // read past the buffer
  // Eight records are promised and six follow, so even a failure at the end of the last one leaves
  // an entry that must be untouched.
  const std::string bytes = EncodeFile(8, records);
  const auto at = [&](FieldAt place) { return OffsetOf(records, place); };
  const std::size_t first_record = at({});
  // The command takes 6 x kCapacity bytes, two for each unit, so this place lies well inside it
  // and several bufferfuls from its start.
  const std::size_t inside_the_command =
      at({.record = 3, .field = Field::kCmd, .into = 4 * InputBuffer::kCapacity});
  const struct {
    const char* name;
    std::size_t fail_from;
    std::size_t read_chunk;
    std::size_t whole;  // entries complete when it fails
  } cases[] = {
      {"at the first read", 0, SIZE_MAX, 0},
      {"inside the count", 2, 1, 0},
      {"at the first record", first_record, 1, 0},
      {"inside a record's numbers", at({.record = 1, .field = Field::kId, .into = 2}), 1, 1},
      {"inside a name, a byte at a time", at({.record = 2, .field = Field::kName, .into = 1}), 1,
       2},
      {"at a record's start, in whole bufferfuls", at({.record = 2}), SIZE_MAX, 2},
      {"inside a command larger than the buffer", inside_the_command, SIZE_MAX, 3},
      {"inside a command larger than the buffer, in small reads", inside_the_command, 4099, 3},
      {"at the last record's end", at({.record = 5, .field = Field::kEnd}), SIZE_MAX, 6},
  };
  ScriptedEnv clean_env;
  clean_env.input = bytes;
  // A load of the same bytes without faults supplies the entries that the whole ones must equal.
  TActionNameFile clean(clean_env);
  LoadFromFile(clean, clean_env, "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEnv env;
    env.input = bytes;
    env.read_chunk = c.read_chunk;
    // The code 1117 is handed to the plan so that the message can be checked for the read's own
    // code.
    FaultEnv faults(env, FaultPlan::Of(FaultPlan::Kind::kReadFrom, c.fail_from, 1117));
    TActionNameFile t(faults);
    ExpectRaise<EInOutError>([&] { LoadFromFile(t, faults, "x"); }, "I/O error 1117");
    EXPECT_EQ(faults.FailedReads(), 1u) << "nothing is read after the failure";
    // A failing read differs from the end of the input here. In the case that fails inside the
    // count, two of its bytes had arrived, yet Count stays 0 and no list is made.
    if (c.fail_from < first_record) {
      EXPECT_EQ(t.Count, 0);
      EXPECT_EQ(t.Entries.size, 0u);
      continue;
    }
    ASSERT_EQ(t.Entries.size, 8u);
    for (std::size_t i = 0; i < c.whole; ++i) {
      EXPECT_EQ(Describe(t.Entries.data[i]), Describe(clean.Entries.data[i])) << "entry " << i;
    }
    // Entry c.whole is in neither loop: it is the one being filled when the read failed, so it may
    // be partly set.
    for (std::size_t i = c.whole + 1; i < 8; ++i) {
      EXPECT_TRUE(IsPristine(t.Entries.data[i])) << "entry " << i;
    }
  }
}

TEST(TableLifetime, DestroyingALoadedTableReleasesEveryBlock) {
  ScriptedEnv env;
  RecordSpec r;
  r.name = "n";
  r.cmd = std::u16string(300000, u'y');  // a block of its own
  env.input = EncodeFile(3, {r, r, r});
  {
    // The inner scope ends the table's life while the env is still there to be asked about its
    // blocks.
    TActionNameFile t(env);
    LoadFromFile(t, env, "x");
    // Three commands with a block each, and at least one more block for the list and the names.
    EXPECT_GE(env.LiveBlocks(), 4u);
  }
  EXPECT_EQ(env.LiveBlocks(), 0u);
}

}  // namespace
}  // namespace a2t
