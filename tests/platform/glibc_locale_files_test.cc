/*
 * Tests how the files behind a glibc locale name are found, mapped and judged, up to the decision
 * whether a failed load was a lack of memory. Small locale files and an archive are built in
 * memory with known offsets, then cut short or changed in one word to see that the checks refuse
 * them. Tests that need real files write them to a temporary directory, and lack of memory is
 * produced in a forked child with a lowered limit.
 */
#include "platform/glibc_locale_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/program_runner.h"

namespace a2t::platform {
namespace {

// The names that glibc 2.36 tries for LC_CTYPE, as strace shows them.
TEST(CharacterTypeFiles, TryEachVariantOfTheNameInEachFolderInGlibcsOrder) {
  // The codeset is tried as written, then normalized, then left out; after that the territory
  // goes, and last the modifier. A codeset of digits alone gains "iso", so 88591 becomes iso88591.
  // An empty codeset or modifier adds no variant, and an empty language is never tried on its own.
  // The last name splits at its first underscore, which leaves "LC".
  const struct {
    const char* name;
    std::vector<std::string> variants;
  } cases[] = {
      {"xx_YY.ISO-8859-1@mod",
       {"xx_YY.ISO-8859-1@mod", "xx_YY.iso88591@mod", "xx_YY@mod", "xx.ISO-8859-1@mod",
        "xx.iso88591@mod", "xx@mod", "xx_YY.ISO-8859-1", "xx_YY.iso88591", "xx_YY", "xx.ISO-8859-1",
        "xx.iso88591", "xx"}},
      {"xx_YY.UTF-8", {"xx_YY.UTF-8", "xx_YY.utf8", "xx_YY", "xx.UTF-8", "xx.utf8", "xx"}},
      {"xx_YY.utf8", {"xx_YY.utf8", "xx_YY", "xx.utf8", "xx"}},
      {"de_DE.88591", {"de_DE.88591", "de_DE.iso88591", "de_DE", "de.88591", "de.iso88591", "de"}},
      {"en_US.", {"en_US", "en"}},
      {"en@", {"en"}},
      {"_US.UTF-8", {"_US.UTF-8"}},
      {"LC_CTYPE=x;LC_IDENTIFICATION=y", {"LC_CTYPE=x;LC_IDENTIFICATION=y", "LC"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> files;
    for (const std::string& variant : c.variants) {
      // The folders change fastest: each variant is looked for in every folder before the next
      // variant is tried.
      for (const char* folder : {"/l", "/usr/lib/locale"}) {
        files.push_back(std::string(folder) + "/" + variant + "/LC_CTYPE");
      }
    }
    EXPECT_EQ(CharacterTypeFiles(c.name, "/l"), files) << c.name;
  }
}

// Empty parts between, before and after the colons are dropped, and the system's folder comes
// after those named.
TEST(CharacterTypeFiles, TakeTheFoldersOfLocpathWithoutEmptyOnes) {
  EXPECT_EQ(CharacterTypeFiles("en", ":/a::/b:"),
            (std::vector<std::string>{"/a/en/LC_CTYPE", "/b/en/LC_CTYPE",
                                      "/usr/lib/locale/en/LC_CTYPE"}));
}

// A null and an empty LOCPATH count alike. Only then does the archive come in, ahead of the
// folders.
TEST(CharacterTypeFiles, BeginWithTheArchiveWithoutLocpath) {
  const std::vector<std::string> files = {"/usr/lib/locale/locale-archive",
                                          "/usr/lib/locale/en_US/LC_CTYPE",
                                          "/usr/lib/locale/en/LC_CTYPE"};
  EXPECT_EQ(CharacterTypeFiles("en_US", nullptr), files);
  EXPECT_EQ(CharacterTypeFiles("en_US", ""), files);
}

TEST(AliasTarget, IsTheNameAfterTheAliasOnItsLine) {
  // The lines hold the traps in turn: comments, one of them indented, an alias with no name after
  // it, a tab as separator with extra words behind the name, and a second entry for the same
  // alias, which loses to the first. The lookups add a different letter case and a mere prefix.
  const char aliases[] =
      "# comment french de_DE.UTF-8\n"
      "  #french it_IT.UTF-8\n"
      "lonely\n"
      "french\tfr_FR.ISO-8859-1   trailing words\n"
      "french fr_CA.ISO-8859-1\n";
  EXPECT_EQ(AliasTarget(aliases, "french"), "fr_FR.ISO-8859-1");
  EXPECT_EQ(AliasTarget(aliases, "FRENCH"), "fr_FR.ISO-8859-1");
  EXPECT_EQ(AliasTarget(aliases, "frenc"), std::nullopt);
  EXPECT_EQ(AliasTarget(aliases, "lonely"), std::nullopt);
  EXPECT_EQ(AliasTarget(aliases, "#"), std::nullopt);
  EXPECT_EQ(AliasTarget("", "french"), std::nullopt);
}

// Whether mapping the file at `path` runs short of memory in a child process whose address space
// has room for 1 MiB more than the test's: a sparse file of 64 MiB cannot be
// mapped there.
bool AnyBytes(std::span<const unsigned char>) { return true; }

// The child reports through its exit status: 1 for a lack of memory, 0 for any other outcome, 2
// when the limit could not be set up. Status 2 or a death by signal fails the test instead of
// passing for an answer.
bool RunsShortWithLittleRoom(const std::string& path) {
  // The limit would hamper the rest of the test program and could not be raised again without
  // privilege, so it is set in a child.
  const pid_t pid = fork();
  if (pid == 0) {
    long pages = 0;
    // The first number in statm is the size of the whole address space in pages, the quantity that
    // RLIMIT_AS limits.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (1 << 20));
    const rlimit room{limit, limit};
    if (setrlimit(RLIMIT_AS, &room) != 0) _exit(2);
    // _exit skips exit handlers and the flushing of buffers copied from the parent, which would
    // otherwise run or be printed twice.
    _exit(MapLocaleFile(path, AnyBytes) == Mapped::kShortOfMemory ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << path;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(MapLocaleFile, RunsShortOnlyWhereTheMappingFailsForWantOfMemory) {
  testing::TempDir dir;
  const std::string big = dir.File("big");
  testing::WriteWholeFile(big, "");
  // Growing an empty file gives it a length of 64 MiB without writing that much data. The length
  // is what counts against the address space.
  std::filesystem::resize_file(big, 64 << 20);
  testing::WriteWholeFile(dir.File("empty"), "");
  // Here the SYS_LC_CTYPE inside the folder is itself a folder, so there is no file to map.
  std::filesystem::create_directories(dir.File("folder/SYS_LC_CTYPE"));
  std::filesystem::create_directories(dir.File("locale/LC_CTYPE"));
  std::filesystem::copy_file(big, dir.File("locale/LC_CTYPE/SYS_LC_CTYPE"));

  // The same file maps without the limit, so the shortage below comes from the limit and not from
  // the file.
  EXPECT_EQ(MapLocaleFile(big, AnyBytes), Mapped::kSound)
      << "the test's own address space has room";
  EXPECT_TRUE(RunsShortWithLittleRoom(big));
  EXPECT_TRUE(RunsShortWithLittleRoom(dir.File("locale/LC_CTYPE")))
      << "a folder stands for the SYS_LC_CTYPE in it";
  // None of these leads to a mapping with a length, so even little room must not be reported as a
  // lack of memory.
  for (const char* asks_for_none : {"missing", "empty", "folder", "folder/SYS_LC_CTYPE"}) {
    EXPECT_FALSE(RunsShortWithLittleRoom(dir.File(asks_for_none))) << asks_for_none;
  }
}

// The verdict on the bytes comes from the function passed in: the same file is sound under one and
// unsound under the other. A missing file gives kNothing even with a function that accepts
// everything.
TEST(MapLocaleFile, TellsWhetherTheMappedBytesAreSound) {
  testing::TempDir dir;
  testing::WriteWholeFile(dir.File("file"), "bytes");
  const auto are_bytes = [](std::span<const unsigned char> file) {
    return std::string_view(reinterpret_cast<const char*>(file.data()), file.size()) == "bytes";
  };
  const auto are_none = [](std::span<const unsigned char> file) { return file.empty(); };
  EXPECT_EQ(MapLocaleFile(dir.File("file"), are_bytes), Mapped::kSound);
  EXPECT_EQ(MapLocaleFile(dir.File("file"), are_none), Mapped::kUnsound);
  EXPECT_EQ(MapLocaleFile(dir.File("missing"), AnyBytes), Mapped::kNothing);
}

// The words of a file, in the machine's order, as glibc writes its locale
// files.
std::vector<unsigned char> Words(std::initializer_list<std::uint32_t> words) {
  std::vector<unsigned char> bytes(words.size() * sizeof(std::uint32_t));
  std::memcpy(bytes.data(), std::data(words), bytes.size());
  return bytes;
}

void Append(std::vector<unsigned char>& bytes, std::span<const unsigned char> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}
// Unlike the overload for bytes, this one ends the text with a NUL, so "UTF-8" adds six bytes.
void Append(std::vector<unsigned char>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back('\0');
}

// glibc 2.36's LC_CTYPE holds 86 strings.
constexpr std::uint32_t kStrings = 86;

// A small LC_CTYPE of glibc's form whose codeset is `codeset`: its magic
// number, the number of strings, their offsets, all at the codeset's name,
// which ends the file.
std::vector<unsigned char> CharacterTypeBytes(std::string_view codeset,
                                              std::uint32_t magic = 0x20090720,
                                              std::uint32_t strings = kStrings) {
  std::vector<unsigned char> bytes = Words({magic, strings});
  // The offsets start after the two header words, so with 86 strings the name lies at 8 + 86 * 4 =
  // 352. With "ISO-8859-1" and its NUL the file is 363 bytes long.
  const auto name_offset = static_cast<std::uint32_t>(bytes.size() + strings * 4);
  for (std::uint32_t string = 0; string < strings; ++string) Append(bytes, Words({name_offset}));
  Append(bytes, codeset);
  return bytes;
}

TEST(SoundCharacterType, IsAWholeFileOfTheCharacterTypeInTheNamesCodeset) {
  const std::vector<unsigned char> file = CharacterTypeBytes("ISO-8859-1");
  // An empty codeset accepts whatever the file has. The others differ from the file's only in
  // letter case and punctuation, which the comparison ignores.
  for (const char* codeset : {"", "ISO-8859-1", "iso88591", "ISO_8859-1", "iso-8859-1"}) {
    EXPECT_TRUE(SoundCharacterType(file, codeset)) << codeset;
  }
  EXPECT_FALSE(SoundCharacterType(file, "UTF-8")) << "another character set";
  // A codeset of digits alone is compared as if it began with "iso".
  EXPECT_TRUE(SoundCharacterType(CharacterTypeBytes("88591"), "ISO88591"));
  // Every shorter length must be refused, down to the one that lacks only the final NUL. The
  // codeset asked for is empty, so a mismatch of names cannot be what refuses it.
  for (std::size_t size = 0; size < file.size(); ++size) {
    EXPECT_FALSE(SoundCharacterType(std::span(file).first(size), "")) << "cut at " << size;
  }
  // LC_NUMERIC is 1 in glibc, so this magic number is wrong in a single bit.
  EXPECT_FALSE(SoundCharacterType(CharacterTypeBytes("ISO-8859-1", 0x20090720 ^ LC_NUMERIC), ""))
      << "the numbers' file";
  EXPECT_FALSE(SoundCharacterType(CharacterTypeBytes("ISO-8859-1", 0), "")) << "no magic number";
  EXPECT_FALSE(SoundCharacterType(CharacterTypeBytes("ISO-8859-1", 0x20090720, kStrings - 1), ""))
      << "a string short";
  EXPECT_TRUE(SoundCharacterType(CharacterTypeBytes("ISO-8859-1", 0x20090720, kStrings + 1), ""))
      << "a string more";
  std::vector<unsigned char> past_end = file;
  const auto last = static_cast<std::uint32_t>(file.size() + 1);
  // The last offset is word 2 + 85, at byte 348. It now says 364 in a file of 363 bytes.
  std::memcpy(&past_end[(2 + kStrings - 1) * 4], &last, 4);
  EXPECT_FALSE(SoundCharacterType(past_end, "")) << "a string past the end";
  std::vector<unsigned char> unended = file;
  unended.back() = 'x';
  EXPECT_FALSE(SoundCharacterType(unended, "")) << "a codeset without its end";
  std::vector<unsigned char> huge = file;
  const auto many = std::numeric_limits<std::uint32_t>::max();
  // This count times four does not fit in 32 bits, so a size worked out in that width would wrap
  // and look small enough.
  std::memcpy(&huge[4], &many, 4);
  EXPECT_FALSE(SoundCharacterType(huge, "")) << "more strings than the file holds";
}

// The system's own C.UTF-8, as glibc builds it, passes with its codeset.
TEST(SoundCharacterType, HoldsForTheSystemsCUtf8) {
  // Checks the rules against a file that glibc's own tools made, not only against the ones built
  // here. A system without it skips the test.
  const std::optional<std::string> file = testing::ReadWholeFile("/usr/lib/locale/C.utf8/LC_CTYPE");
  if (!file) GTEST_SKIP() << "the system has no C.utf8 folder";
  const std::span bytes(reinterpret_cast<const unsigned char*>(file->data()), file->size());
  EXPECT_TRUE(SoundCharacterType(bytes, "UTF-8"));
  EXPECT_TRUE(SoundCharacterType(bytes, "utf8"));
  EXPECT_FALSE(SoundCharacterType(bytes, "ISO-8859-1"));
}

// An archive of glibc's form: a header of 14 words, a name table of three
// entries (the first empty), the names, the locales' records (a reference
// count, then an offset and a length for each of the 13 categories, LC_CTYPE
// the first), and each locale's LC_CTYPE, the last last in the file.
std::vector<unsigned char> ArchiveBytes(std::uint32_t magic = 0xde020109) {
  const std::vector<unsigned char> latin1 = CharacterTypeBytes("ISO-8859-1");
  const std::vector<unsigned char> utf8 = CharacterTypeBytes("UTF-8");
  // The header's 14 words take 56 bytes and the three entries 36, so the names start at 92. They
  // take 15 and 12 bytes with their NULs, which puts the records at 119. Each record is 108 bytes
  // long, so the data starts at 335. The records therefore do not lie on word boundaries.
  constexpr std::uint32_t kTable = 56;
  constexpr std::uint32_t kNames = kTable + 3 * 12;
  const std::string_view names[] = {"xx_YY.iso88591", "xx.utf8@mod"};
  const std::uint32_t records = kNames + 15 + 12;
  constexpr std::uint32_t kRecord = 4 + 13 * 8;
  const std::uint32_t data = records + 2 * kRecord;
  // Word 2, at byte 8, is the table's offset, and word 4, at byte 16, its number of entries. The
  // tests of damaged archives overwrite these by byte position.
  std::vector<unsigned char> bytes =
      Words({magic, 0, kTable, 2, 3, kNames, 27, 27, records, 2, 2, 0, 0, 0});
  // Each entry has a number, the offset of its name and the offset of its record. The numbers 1
  // and 2 are not computed from the names, so a lookup has to go by the names themselves.
  Append(bytes, Words({0, 0, 0}));
  Append(bytes, Words({1, kNames, records}));
  Append(bytes, Words({2, kNames + 15, records + kRecord}));
  for (std::string_view name : names) Append(bytes, name);
  const auto latin1_size = static_cast<std::uint32_t>(latin1.size());
  for (const auto& [at, size] :
       {std::pair{data, latin1_size}, std::pair{data + latin1_size, std::uint32_t(utf8.size())}}) {
    std::vector<unsigned char> record = Words({1, at, size});
    // Fills the other twelve categories with zeros, which gives them offset 0 and length 0.
    record.resize(kRecord);
    Append(bytes, record);
  }
  // The offsets above were worked out by hand before anything was appended; this catches a layout
  // that no longer agrees with them.
  EXPECT_EQ(bytes.size(), data);
  Append(bytes, latin1);
  Append(bytes, utf8);
  return bytes;
}

TEST(ArchivedCharacterType, IsTheRecordOfTheNameWithItsCodesetNormalized) {
  const std::vector<unsigned char> archive = ArchiveBytes();
  const std::span<const unsigned char> latin1 = ArchivedCharacterType(archive, "xx_YY.ISO-8859-1");
  EXPECT_TRUE(SoundCharacterType(latin1, "ISO-8859-1"));
  // Both spellings give the same address: the result is a view into the archive, not a copy, so
  // the archive has to outlive it.
  EXPECT_EQ(latin1.data(), ArchivedCharacterType(archive, "xx_YY.iso88591").data());
  EXPECT_TRUE(SoundCharacterType(ArchivedCharacterType(archive, "xx.UTF-8@mod"), "UTF-8"));
  // Only the name itself with its codeset normalized is looked up. Leaving out the codeset or the
  // modifier finds nothing here, unlike the list of variants for folders.
  for (const char* absent : {"xx_YY", "xx_YY.UTF-8", "xx", "xx.utf8", "yy", ""}) {
    EXPECT_TRUE(ArchivedCharacterType(archive, absent).empty()) << absent;
  }
  EXPECT_TRUE(ArchivedCharacterType(ArchiveBytes(0), "xx_YY.iso88591").empty()) << "no magic";
}

TEST(ArchivedCharacterType, IsNothingWhereTheArchiveIsCutOrPointsPastItsEnd) {
  const std::vector<unsigned char> archive = ArchiveBytes();
  for (std::size_t size = 0; size < archive.size(); ++size) {
    // The record asked for has its data at the very end, so every cut damages it. Either an empty
    // result or one that is not sound will do.
    EXPECT_FALSE(SoundCharacterType(
        ArchivedCharacterType(std::span(archive).first(size), "xx.utf8@mod"), "UTF-8"))
        << "cut at " << size;
  }
  // Takes a byte position and changes a copy, so the damage of one check does not carry over to
  // the next.
  const auto set_word = [&](std::size_t at, std::uint32_t word) {
    std::vector<unsigned char> changed = archive;
    std::memcpy(&changed[at], &word, 4);
    return changed;
  };
  const auto many = std::numeric_limits<std::uint32_t>::max();
  EXPECT_TRUE(ArchivedCharacterType(set_word(8, many), "xx.utf8@mod").empty()) << "table";
  // No entry has this name, so a search cannot stop early at a match and has to cope with the
  // false number of entries.
  EXPECT_TRUE(ArchivedCharacterType(set_word(16, many), "yy").empty()) << "entries";
  // The third entry starts at 56 + 24 = 80, so the offset of its name is at 84 and that of its
  // record at 88.
  EXPECT_TRUE(ArchivedCharacterType(set_word(56 + 2 * 12 + 4, many), "xx.utf8@mod").empty())
      << "name";
  EXPECT_TRUE(ArchivedCharacterType(set_word(56 + 2 * 12 + 8, many), "xx.utf8@mod").empty())
      << "record";
  // The second record starts at 119 + 108 = 227, and its reference count takes 4 bytes. The
  // character type's offset is then at 231, its length at 235, and the next category's offset at
  // 239.
  const std::size_t utf8_pair = 56 + 3 * 12 + 27 + (4 + 13 * 8) + 4;
  EXPECT_TRUE(ArchivedCharacterType(set_word(utf8_pair, many), "xx.utf8@mod").empty())
      << "character type's offset";
  EXPECT_TRUE(ArchivedCharacterType(set_word(utf8_pair + 4, many), "xx.utf8@mod").empty())
      << "character type's length";
  // One bad category spoils the whole record, even though the character type itself is intact.
  EXPECT_TRUE(ArchivedCharacterType(set_word(utf8_pair + 8, many), "xx.utf8@mod").empty())
      << "another category's offset";
  // This time the name is in the table, and the false number of entries must still be refused.
  EXPECT_TRUE(ArchivedCharacterType(set_word(16, many), "xx.utf8@mod").empty())
      << "a name table past the end";
}

TEST(SoundCharacterType, IsNotWhereItsCountOfStringsPassesTheFile) {
  std::vector<unsigned char> file = CharacterTypeBytes("ISO-8859-1");
  // The zeros make room for a longer table of offsets. In 1 MiB, (1048576 - 8) / 4 = 262142
  // offsets end exactly at the end of the file, and one more passes it.
  file.resize(1 << 20);  // zeros after the codeset's name
  const auto with_count = [&](std::size_t strings) {
    std::vector<unsigned char> changed = file;
    const auto count = static_cast<std::uint32_t>(strings);
    std::memcpy(&changed[4], &count, 4);
    return changed;
  };
  const std::size_t fits = (file.size() - 8) / 4;
  // The offsets beyond the first 86 fall on the codeset's name and the zeros, and the file is
  // still expected to count as sound.
  EXPECT_TRUE(SoundCharacterType(with_count(fits), "ISO-8859-1"));
  EXPECT_FALSE(SoundCharacterType(with_count(fits + 1), "ISO-8859-1"));
}

// A sound LC_CTYPE in a folder: a failed load of it is a lack of memory,
// unless glibc refuses the name before it looks for the file.
TEST(CharacterTypeRanShort, NotWhereGlibcRefusesTheName) {
  testing::TempDir dir;
  const std::vector<unsigned char> bytes = CharacterTypeBytes("ISO-8859-1");
  for (const char* folder : {"xx_YY.ISO-8859-1", "xx_YY"}) {
    std::filesystem::create_directories(dir.File(folder));
    testing::WriteWholeFile(dir.File(folder) + "/LC_CTYPE",
                            std::string(bytes.begin(), bytes.end()));
  }
  const char* const locpath = dir.path().c_str();
  // No locale is loaded here. The question is put as if a load of this name had failed, with the
  // same name in both places and the temporary directory as LOCPATH.
  const auto ran_short = [&](const std::string& name) {
    return CharacterTypeRanShort(name, name, locpath);
  };
  EXPECT_TRUE(ran_short("xx_YY.ISO-8859-1"));
  EXPECT_TRUE(ran_short("xx_YY"));
  // The name without its dot would lead to the sound file in xx_YY, so only the refusal of the
  // name itself can make this false.
  EXPECT_FALSE(ran_short("xx_YY.")) << "a dot without a codeset";
  EXPECT_FALSE(ran_short("xx_YY.@mod")) << "a dot without a codeset";
  // The path goes out of the directory and back in, so it does reach a sound file; the slash alone
  // rules it out.
  EXPECT_FALSE(ran_short("../" + std::filesystem::path(dir.path()).filename().string() +
                         "/xx_YY.ISO-8859-1"))
      << "a path";
  // The part before the m's has 17 characters, which makes 267 here and 217 below. Without the
  // modifier both names lead to the same sound file, so the length alone decides.
  EXPECT_FALSE(ran_short("xx_YY.ISO-8859-1@" + std::string(250, 'm'))) << "over 255 characters";
  EXPECT_TRUE(ran_short("xx_YY.ISO-8859-1@" + std::string(200, 'm'))) << "within 255";
}

}  // namespace
}  // namespace a2t::platform
