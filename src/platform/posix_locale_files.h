// The files that glibc maps to load a locale's character type, and whether
// the same mappings can be had: glibc takes a file that it found but could
// not map for one that is not there, so only another mapping tells the two
// apart.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_LOCALE_FILES_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_LOCALE_FILES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace a2t::platform {

// The locale name that the alias `name` stands for in `aliases`, the text of
// glibc's locale.alias ("alias name" lines, comments after '#', the alias's
// case ignored), or nullopt where it is no alias there. glibc looks for the
// files of that name, not of the alias.
std::optional<std::string> AliasTarget(std::string_view aliases, std::string_view name);

// The files that setlocale maps for LC_CTYPE of the locale `name`, in its
// order. Without a LOCPATH (null or empty) the system's archive comes first.
// Then each variant of the name, from the most specific down (with the
// modifier first; with the territory, then without; the codeset as written,
// then normalized, then none), in each folder of LOCPATH and then in the
// system's folder.
std::vector<std::string> CharacterTypeFiles(std::string_view name, const char* locpath);

// Whether mapping the file at `path` whole, as glibc maps a locale file,
// fails for want of memory (ENOMEM). Where `path` is a folder, the
// SYS_LC_CTYPE in it stands for it, as in glibc. A file that cannot be
// opened, or mapped for another reason, asks for no memory.
bool MappingRunsShort(const std::string& path);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_LOCALE_FILES_H_
