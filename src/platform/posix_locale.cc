#include "platform/posix_locale.h"

#include <locale.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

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
  errno = 0;
  if (setlocale(LC_CTYPE, "") != nullptr) return true;
  if (errno == ENOMEM) return false;
  // glibc reports a locale file that it found but could not map as missing,
  // as it reports one that is not there. The smallest part of the same
  // locale tells the two apart: where it loads, the locale is installed, and
  // its character type failed for want of memory.
  errno = 0;
  const locale_t identification =
      newlocale(LC_IDENTIFICATION_MASK, CharacterTypeLocaleName(), nullptr);
  if (identification == nullptr) return errno != ENOMEM;
  freelocale(identification);
  return false;
}

}  // namespace a2t::platform
