/*
 * Checks how the character type files of a locale are looked up and when mapping one runs out of
 * memory. The name tests compare whole ordered lists, so a wrong order fails as surely as a
 * missing entry. The mapping test builds files in a temporary folder and asks about them from a
 * forked child with little address space, which leaves the test process's own limit untouched.
 */
#include "platform/posix_locale_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_runner.h"

namespace a2t::platform {
namespace {

// The names that glibc 2.36 tries for LC_CTYPE, as strace shows them.
TEST(CharacterTypeFiles, TryEachVariantOfTheNameInEachFolderInGlibcsOrder) {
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
      // The folder is the inner loop: both folders are tried for one variant before the next
      // variant. "en@" thus expects /l/en/LC_CTYPE, then /usr/lib/locale/en/LC_CTYPE.
      for (const char* folder : {"/l", "/usr/lib/locale"}) {
        files.push_back(std::string(folder) + "/" + variant + "/LC_CTYPE");
      }
    }
    EXPECT_EQ(CharacterTypeFiles(c.name, "/l"), files) << c.name;
  }
}

TEST(CharacterTypeFiles, TakeTheFoldersOfLocpathWithoutEmptyOnes) {
  EXPECT_EQ(CharacterTypeFiles("en", ":/a::/b:"),
            (std::vector<std::string>{"/a/en/LC_CTYPE", "/b/en/LC_CTYPE",
                                      "/usr/lib/locale/en/LC_CTYPE"}));
}

TEST(CharacterTypeFiles, BeginWithTheArchiveWithoutLocpath) {
  const std::vector<std::string> files = {"/usr/lib/locale/locale-archive",
                                          "/usr/lib/locale/en_US/LC_CTYPE",
                                          "/usr/lib/locale/en/LC_CTYPE"};
  EXPECT_EQ(CharacterTypeFiles("en_US", nullptr), files);
  // An empty LOCPATH counts as none, so the archive still comes first.
  EXPECT_EQ(CharacterTypeFiles("en_US", ""), files);
}

TEST(AliasTarget, IsTheNameAfterTheAliasOnItsLine) {
  // The second "french" line shows that the first match wins. "lonely" has no target, and "#" must
  // not match the first line, though that line starts with it and a blank.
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

// Whether MappingRunsShort(path) holds in a child process whose address space
// has room for 1 MiB more than the test's: a sparse file of 64 MiB cannot be
// mapped there.
bool RunsShortWithLittleRoom(const std::string& path) {
  const pid_t pid = fork();
  // The child leaves by _exit alone, so that it neither runs the test program's exit handlers nor
  // flushes its copied buffers. Status 1 means true, 0 false and 2 that the setup failed.
  if (pid == 0) {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(2);
    std::fclose(statm);
    // The first field of statm is the total program size in pages, while RLIMIT_AS counts bytes.
    // With 4096-byte pages, 10000 pages give a limit of 40960000 + 1048576 bytes.
    const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (1 << 20));
    const rlimit room{limit, limit};
    if (setrlimit(RLIMIT_AS, &room) != 0) _exit(2);
    _exit(MappingRunsShort(path) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that crashed or could not set itself up fails the test here instead of passing for a
  // plain false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << path;
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(MappingRunsShort, OnlyWhereTheMappingFailsForWantOfMemory) {
  testing::TempDir dir;
  const std::string big = dir.File("big");
  testing::WriteFile(big, "");
  // Growing the file by its size alone writes no data.
  std::filesystem::resize_file(big, 64 << 20);
  testing::WriteFile(dir.File("empty"), "");
  std::filesystem::create_directories(dir.File("folder/SYS_LC_CTYPE"));
  std::filesystem::create_directories(dir.File("locale/LC_CTYPE"));
  std::filesystem::copy_file(big, dir.File("locale/LC_CTYPE/SYS_LC_CTYPE"));

  EXPECT_FALSE(MappingRunsShort(big)) << "the test's own address space has room";
  EXPECT_TRUE(RunsShortWithLittleRoom(big));
  EXPECT_TRUE(RunsShortWithLittleRoom(dir.File("locale/LC_CTYPE")))
      << "a folder stands for the SYS_LC_CTYPE in it";
  // None of these offers bytes to map: no file, a file of length zero, a folder whose SYS_LC_CTYPE
  // is itself a folder, and that inner folder.
  for (const char* asks_for_none : {"missing", "empty", "folder", "folder/SYS_LC_CTYPE"}) {
    EXPECT_FALSE(RunsShortWithLittleRoom(dir.File(asks_for_none))) << asks_for_none;
  }
}

}  // namespace
}  // namespace a2t::platform
