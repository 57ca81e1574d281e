#include "platform/posix_locale.h"

#include <locale.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/posix_locale_files.h"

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

}  // namespace

bool SetCharacterTypeFromEnvironment() {
  if (setlocale(LC_CTYPE, "") != nullptr) return true;
  // glibc reports a locale file that it found but could not map as missing,
  // as it reports one that is not there, and never tries it again. Where one
  // of the files that it maps cannot be mapped here either, memory ran short;
  // otherwise the locale is not there or cannot be used.
  for (const std::string& file :
       CharacterTypeFiles(CharacterTypeLocaleName(), std::getenv("LOCPATH"))) {
    if (MappingRunsShort(file)) return false;
  }
  return true;
}

}  // namespace a2t::platform
