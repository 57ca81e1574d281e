#include "platform/glibc_locale.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/glibc_locale_files.h"

namespace a2t::platform {
namespace {

// The locale name that setlocale(LC_CTYPE, "") looks up.
const char* CharacterTypeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The text of glibc's table of locale aliases, empty where it cannot be read.
std::string LocaleAliases() {
  std::string text;
  const int fd = open("/usr/share/locale/locale.alias", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

}  // namespace

bool SetCharacterTypeFromEnvironment() {
  if (setlocale(LC_CTYPE, "") != nullptr) return true;
  // glibc reports a locale file that it found but could not map as missing,
  // as it reports one that is not there, and never tries it again.
  const char* const name = CharacterTypeLocaleName();
  const std::string target = AliasTarget(LocaleAliases(), name).value_or(name);
  return !CharacterTypeRanShort(name, target, std::getenv("LOCPATH"));
}

}  // namespace a2t::platform
