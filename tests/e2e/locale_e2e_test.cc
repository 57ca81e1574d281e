// The locale that the environment names, end to end, in each of the ways
// that glibc holds locales: a folder on LOCPATH, the system's archive, a
// folder in the system's locale folder. A locale that can be used gives the
// dump in its character set, one that cannot leaves the C locale, and memory
// that runs short on the way ends in one of those dumps or in the
// out-of-memory report, never in a dump in another character set.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include "e2e/address_space_scan.h"
#include "e2e/converter_files.h"
#include "e2e/run_expectations.h"
#include "e2e/test_locales.h"
#include "support/case_name.h"
#include "support/program_runner.h"
#include "tools/table_bytes.h"

namespace a2t::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "en_US.ISO-8859-1";

// "/café €": é is E9 in ISO-8859-1, which lacks €.
std::string CafeInput() {
  tools::RecordSpec r;
  r.cmd = u"/caf\u00E9 \u20AC";
  return tools::EncodeFile(1, {r});
}
const std::string kLatin1Dump = CommandLine("/caf\xE9 ?");
const std::string kUtf8Dump = CommandLine("/caf\xC3\xA9 \xE2\x82\xAC");

enum class Place { kLocpath, kArchive, kSystemFolder };

struct HeldLocale {
  const char* what;
  Place place;
  // Changes the locale as it was built: its folder, or the archive.
  void (*change)(const std::string& path);
  const char* name = kName;   // as LANG names it
  bool usable = false;        // in ISO-8859-1, else the C locale
  bool unprivileged = false;  // run without root's rights, to which every file is open
};

void PrintTo(const HeldLocale& locale, std::ostream* os) { *os << locale.what; }

void Keep(const std::string&) {}
void Rename(const std::string& folder, const std::string& name) {
  fs::rename(folder, fs::path(folder).parent_path() / name);
}
std::string CharacterType(const std::string& folder) { return folder + "/LC_CTYPE"; }
void CutInHalf(const std::string& file) { fs::resize_file(file, fs::file_size(file) / 2); }
void MakeEmpty(const std::string& file) { fs::resize_file(file, 0); }
void MakeADirectory(const std::string& file) {
  fs::remove(file);
  fs::create_directory(file);
}

// 4 MiB: the zeros past the file's own bytes, which glibc maps with them,
// make its mapping the largest that the run asks for, so that some limits
// fail that mapping alone, as they fail an archive of many locales (those
// that locale-gen makes hold several megabytes).
void Pad(const std::string& file) { fs::resize_file(file, 4 << 20); }
void PadCharacterType(const std::string& folder) { Pad(CharacterType(folder)); }

const HeldLocale kLocales[] = {
    {"folder on LOCPATH", Place::kLocpath, PadCharacterType, kName, true},
    {"folder named with the normalized codeset", Place::kLocpath,
     [](const std::string& folder) {
       PadCharacterType(folder);
       Rename(folder, "en_US.iso88591");
     },
     kName, true},
    {"folder named without the modifier", Place::kLocpath, PadCharacterType,
     "en_US.ISO-8859-1@euro", true},
    {"folder of the name that an alias stands for", Place::kLocpath,
     [](const std::string& folder) {
       const std::string aliases = ReadWholeFile("/usr/share/locale/locale.alias").value_or("");
       if (!std::regex_search(aliases, std::regex("(^|\n)french[ \t]+fr_FR\\.ISO-8859-1\\s"))) {
         GTEST_SKIP() << "the system's locale.alias has no french for fr_FR.ISO-8859-1";
       }
       PadCharacterType(folder);
       Rename(folder, "fr_FR.ISO-8859-1");
     },
     "french", true},
    {"archive", Place::kArchive, Pad, kName, true},
    {"system folder", Place::kSystemFolder, PadCharacterType, kName, true},
    {"not installed", Place::kLocpath, Keep, "de_DE.ISO-8859-1"},
    {"character type missing", Place::kLocpath,
     [](const std::string& folder) { fs::remove(CharacterType(folder)); }},
    {"character type cut short", Place::kLocpath,
     [](const std::string& folder) { CutInHalf(CharacterType(folder)); }},
    {"character type empty", Place::kLocpath,
     [](const std::string& folder) { MakeEmpty(CharacterType(folder)); }},
    {"character type corrupt", Place::kLocpath,
     [](const std::string& folder) {
       std::string bytes = ReadWholeFile(CharacterType(folder)).value();
       bytes.replace(0, 4, 4, '\0');  // its magic number
       WriteWholeFile(CharacterType(folder), bytes);
     }},
    {"character type a directory", Place::kLocpath,
     [](const std::string& folder) { MakeADirectory(CharacterType(folder)); }},
    {"character type unreadable", Place::kLocpath,
     [](const std::string& folder) { fs::permissions(CharacterType(folder), fs::perms::none); },
     kName, false, true},
    {"character type of another locale", Place::kLocpath,
     [](const std::string& folder) {
       const auto other = TestLocales::Folder("en_US", "ISO-8859-15");
       ASSERT_TRUE(other) << "localedef could not build en_US.ISO-8859-15";
       fs::copy_file(CharacterType(*other), CharacterType(folder),
                     fs::copy_options::overwrite_existing);
     }},
    {"only the identification", Place::kLocpath,
     [](const std::string& folder) {
       for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
         if (entry.path().filename() != "LC_IDENTIFICATION") fs::remove_all(entry.path());
       }
     }},
    {"composite name", Place::kLocpath, Keep,
     "LC_CTYPE=en_US.ISO-8859-1;LC_IDENTIFICATION=en_US.ISO-8859-1"},
    {"archive cut short", Place::kArchive, CutInHalf},
    {"archive empty", Place::kArchive, MakeEmpty},
    {"archive a directory", Place::kArchive, MakeADirectory},
    {"archive without the locale", Place::kArchive, Pad, "en_US.ISO-8859-15"},
};

// Builds the locale en_US.ISO-8859-1 in its place and changes it as the case
// says.
class Locale : public ::testing::TestWithParam<HeldLocale> {
 protected:
  void SetUp() override {
    const HeldLocale& locale = GetParam();
    const std::optional<std::string> built = TestLocales::Folder("en_US", "ISO-8859-1");
    if (!built) GTEST_SKIP() << "localedef could not build en_US.ISO-8859-1 (is it installed?)";
    if (locale.unprivileged && !CanRunUnprivileged()) {
      GTEST_SKIP() << "no user without root's rights can run the program";
    }
    if (locale.place != Place::kLocpath) {
      if (const auto why = system_.Bind()) GTEST_SKIP() << *why;
    }
    if (locale.place == Place::kArchive) {
      ASSERT_TRUE(system_.AddToArchive(*built));
      locale.change(system_.Archive());
      return;
    }
    const std::string folder =
        (locale.place == Place::kLocpath ? locpath_.path() : system_.path()) + "/" + kName;
    fs::copy(*built, folder, fs::copy_options::recursive);
    locale.change(folder);
  }

  RunOptions Options() const {
    const HeldLocale& locale = GetParam();
    RunOptions options;
    options.environment = {"LANG=" + std::string(locale.name)};
    if (locale.place == Place::kLocpath) {
      options.environment.push_back("LOCPATH=" + locpath_.path());
    }
    options.as_unprivileged_user = locale.unprivileged;
    return options;
  }

  const std::string& Dump() const { return GetParam().usable ? kLatin1Dump : kUtf8Dump; }

  // The file that holds the locale's character type, as the program sees it.
  std::string HeldFile() const {
    switch (GetParam().place) {
      case Place::kArchive: return "/usr/lib/locale/locale-archive";
      case Place::kSystemFolder: return std::string("/usr/lib/locale/") + kName + "/LC_CTYPE";
      case Place::kLocpath: break;
    }
    // The case may have renamed the locale's folder, the only one there.
    return fs::directory_iterator(locpath_.path())->path().string() + "/LC_CTYPE";
  }

 private:
  TempDir locpath_;
  PrivateSystemLocales system_;
};

TEST_P(Locale, GivesTheDumpInItsSetOrElseInTheCLocale) {
  TempDir dir;
  WriteWholeFile(dir.File(kInput), CafeInput());
  ExpectSuccess(RunProcess(dir.path(), Options()));
  EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), Dump());
}

TEST_P(Locale, GivesTheSameDumpOrTheReportUnderEveryAddressSpaceLimit) {
  if (ScanCannotRun()) GTEST_SKIP() << kScanSkipped;
  ScanAddressSpaceLimits(WithLimit(Options()), Dump(), CafeInput());
}

// The kernel refuses the first mapping of the file that holds the character
// type for want of memory, and has room again when the program looks: glibc
// never tries that file again, so a usable locale cannot be had, and the run
// ends in the report, not in a dump in another character set. A locale that
// cannot be used still leaves the C locale.
TEST_P(Locale, EndsInTheReportWhereItsFileCouldNotBeMappedOnce) {
  if (ProgramRunsWrapped()) GTEST_SKIP() << "strace would trace the wrapper";
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  WriteWholeFile(dir.File(kInput), CafeInput());
  RunOptions options = Options();
  options.program = "/usr/bin/strace";
  options.args = {
      "-f",           "-qq", "-o",         "/dev/null", "-P",
      HeldFile(),     "-e",  "trace=mmap", "-e",        "inject=mmap:error=ENOMEM:when=1",
      ConverterPath()};
  // LeakSanitizer cannot run under a tracer.
  if (ProgramIsSanitized()) options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const RunResult r = RunProcess(dir.path(), options);
  if (GetParam().usable) {
    ExpectReport(r, "EOutOfMemory", "Out of memory.");
    EXPECT_FALSE(ReadWholeFile(dir.File(kOutput)));
  } else {
    ExpectSuccess(r);
    EXPECT_EQ(ReadWholeFile(dir.File(kOutput)), kUtf8Dump);
  }
}

INSTANTIATE_TEST_SUITE_P(Held, Locale, ::testing::ValuesIn(kLocales), CaseName());

}  // namespace
}  // namespace a2t::testing
