// The part of glibc's locale that the program takes from the environment:
// the character type, which sets the command text's code page.
#ifndef ACTIONNAME2TXT_PLATFORM_GLIBC_LOCALE_H_
#define ACTIONNAME2TXT_PLATFORM_GLIBC_LOCALE_H_

namespace a2t::platform {

// Sets LC_CTYPE as the environment names it. A locale that cannot be used,
// because it is not installed or its character type is missing or damaged,
// leaves the C locale. False when memory ran out while it was loaded: the
// C locale is then left too, and the run cannot go on in the locale's set.
bool SetCharacterTypeFromEnvironment();

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_GLIBC_LOCALE_H_
