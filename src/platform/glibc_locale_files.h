// The files that glibc maps to load a locale's character type, and whether
// its failure to load them was a lack of memory: glibc takes a file that it
// found but could not map for one that is not there, and never tries it
// again, so only our own look at the same files tells the two apart.
#ifndef ACTIONNAME2TXT_PLATFORM_GLIBC_LOCALE_FILES_H_
#define ACTIONNAME2TXT_PLATFORM_GLIBC_LOCALE_FILES_H_

#include <functional>
#include <optional>
#include <span>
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

// Whether `file` is a sound LC_CTYPE, as glibc checks one, for a locale
// whose name carries `codeset` (empty: none): its magic number, its strings
// all inside it, and its character set named as `codeset` once normalized.
bool SoundCharacterType(std::span<const unsigned char> file, std::string_view codeset);

// The bytes of the LC_CTYPE that the locale archive `archive` holds for the
// locale `name`, looked up as glibc looks it up there (the codeset
// normalized), or nothing where the archive holds no such locale or is
// damaged.
std::span<const unsigned char> ArchivedCharacterType(std::span<const unsigned char> archive,
                                                     std::string_view name);

// What mapping a locale file whole, as glibc maps one, showed.
enum class Mapped { kNothing, kShortOfMemory, kUnsound, kSound };

// Maps the file at `path` whole and tells whether that failed for want of
// memory (ENOMEM), else whether `sound` holds for its bytes. Where `path` is
// a folder, the SYS_LC_CTYPE in it stands for it, as in glibc. A file that
// cannot be opened or mapped for another reason is kNothing.
Mapped MapLocaleFile(const std::string& path,
                     const std::function<bool(std::span<const unsigned char>)>& sound);

// Whether glibc, which failed to load the character type of the locale
// `name` (the name that the environment gives; `target`, the name that it is
// an alias of, or `name` itself), failed for want of memory: a mapping of
// its files fails so here too, or one of them is sound, so that only memory
// can have failed it. A locale that is not there or damaged is no lack of
// memory.
bool CharacterTypeRanShort(std::string_view name, std::string_view target, const char* locpath);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_GLIBC_LOCALE_FILES_H_
