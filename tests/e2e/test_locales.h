// Locales built by localedef for the end-to-end tests on Linux.
#ifndef ACTIONNAME2TXT_TESTS_E2E_TEST_LOCALES_H_
#define ACTIONNAME2TXT_TESTS_E2E_TEST_LOCALES_H_

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/program_runner.h"

namespace a2t::testing {

// Locales built for the tests alone by localedef, all in one directory,
// each the first time that a test asks for it.
class TestLocales {
 public:
  // The folder of the locale definition `source` (such as en_US) with the
  // character map `charmap` (a name or a file), named source.charmap, or
  // nullopt where localedef or the definitions are missing.
  static std::optional<std::string> Folder(const std::string& source, const std::string& charmap) {
    static const TempDir dir;  // removed at exit, after every test
    static std::map<std::string, bool> built;
    const std::string name = source + "." + charmap.substr(charmap.rfind('/') + 1);
    const auto [at, is_new] = built.try_emplace(name, false);
    if (is_new) {
      // Some maps (SHIFT_JISX0213) are not ASCII supersets: localedef warns,
      // fails the status, and builds the locale all the same.
      const std::string command = "localedef -c -i " + source + " -f " + charmap + " " +
                                  dir.File(name) + " >/dev/null 2>&1";
      [[maybe_unused]] const int status = std::system(command.c_str());
      at->second = ReadWholeFile(dir.File(name) + "/LC_CTYPE").has_value();
    }
    if (!at->second) return std::nullopt;
    return dir.File(name);
  }

  // Options that run the program in that locale, found through LOCPATH and
  // named in the environment variable `variable`.
  static std::optional<RunOptions> Options(const std::string& source, const std::string& charmap,
                                           const std::string& variable = "LC_ALL") {
    const std::optional<std::string> folder = Folder(source, charmap);
    if (!folder) return std::nullopt;
    const std::filesystem::path path(*folder);
    RunOptions options;
    options.environment = {"LOCPATH=" + path.parent_path().string(),
                           variable + "=" + path.filename().string()};
    return options;
  }
};

// A folder that the program finds in place of the system's locale folder,
// /usr/lib/locale, with the system's archive in it. The test process moves
// into a mount namespace of its own, where the folder is bound over the
// system's while the object lives: the machine's own locales are neither
// seen nor touched.
class PrivateSystemLocales {
 public:
  PrivateSystemLocales() { std::filesystem::create_directories(path_); }
  ~PrivateSystemLocales() {
    if (bound_) umount2(kSystemFolder, MNT_DETACH);
  }
  PrivateSystemLocales(const PrivateSystemLocales&) = delete;
  PrivateSystemLocales& operator=(const PrivateSystemLocales&) = delete;

  // The folder, empty at first.
  const std::string& path() const { return path_; }
  std::string Archive() const { return path_ + "/locale-archive"; }

  // Adds the locale folder `folder` to the archive, which localedef creates
  // on the first call.
  bool AddToArchive(const std::string& folder) const {
    const std::string command =
        "localedef --prefix=" + root_.path() + " --add-to-archive " + folder + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // Puts the folder in the system's place for the programs that the process
  // starts from now on; why it cannot (that takes root's rights), or nullopt.
  std::optional<std::string> Bind() {
    static const bool in_own_namespace =
        unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!in_own_namespace) {
      return std::string("cannot have a mount namespace of its own: ") + std::strerror(errno);
    }
    bound_ = mount(path_.c_str(), kSystemFolder, nullptr, MS_BIND, nullptr) == 0;
    if (!bound_)
      return std::string("cannot bind a folder over ") + kSystemFolder + ": " +
             std::strerror(errno);
    return std::nullopt;
  }

 private:
  static constexpr char kSystemFolder[] = "/usr/lib/locale";
  TempDir root_;  // localedef's prefix
  std::string path_ = root_.File("usr/lib/locale");
  bool bound_ = false;
};

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_TEST_LOCALES_H_
