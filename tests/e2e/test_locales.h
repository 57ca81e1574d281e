// Locales built by localedef for the end-to-end tests of POSIX systems.
#ifndef ACTIONNAME2TXT_TESTS_E2E_TEST_LOCALES_H_
#define ACTIONNAME2TXT_TESTS_E2E_TEST_LOCALES_H_

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/program_runner.h"

namespace a2t::testing {

// Locales built for the tests alone by localedef, all in one directory,
// each the first time that a test asks for it.
class TestLocales {
 public:
  // Options that run the program in the locale definition `source` (such as
  // en_US) with the character map `charmap` (a name or a file), or nullopt
  // where localedef or the definitions are missing. The locale is named in
  // the environment variable `variable`.
  static std::optional<RunOptions> Options(const std::string& source, const std::string& charmap,
                                           const std::string& variable = "LC_ALL") {
    static const TempDir dir;  // removed at exit, after every test
    static std::map<std::string, bool> built;
    std::string name = source + "." + charmap.substr(charmap.rfind('/') + 1);
    const auto [at, is_new] = built.try_emplace(name, false);
    if (is_new) {
      // Some maps (SHIFT_JISX0213) are not ASCII supersets: localedef warns,
      // fails the status, and builds the locale all the same.
      const std::string command = "localedef -c -i " + source + " -f " + charmap + " " +
                                  dir.File(name) + " >/dev/null 2>&1";
      [[maybe_unused]] const int status = std::system(command.c_str());
      at->second = ReadFile(dir.File(name) + "/LC_CTYPE").has_value();
    }
    if (!at->second) return std::nullopt;
    RunOptions options;
    options.environment = {"LOCPATH=" + dir.path(), variable + "=" + name};
    return options;
  }
};

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_TEST_LOCALES_H_
