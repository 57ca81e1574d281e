// The part of the C library's locale that the program takes from the
// environment: the character type, which sets the command text's code page.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_LOCALE_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_LOCALE_H_

namespace a2t::platform {

// Sets LC_CTYPE as the environment names it. A locale that is not installed
// leaves the C locale; false when the locale is there but memory ran out
// while it was loaded.
bool SetCharacterTypeFromEnvironment();

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_LOCALE_H_
