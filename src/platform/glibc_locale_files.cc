#include "platform/glibc_locale_files.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace a2t::platform {
namespace {

constexpr char kSystemFolder[] = "/usr/lib/locale";
constexpr char kArchive[] = "/usr/lib/locale/locale-archive";
constexpr std::string_view kBlanks = " \t\v\f\r";

// glibc's LC_CTYPE file: a magic number, the number of strings, their
// offsets from the file's start; the codeset's name is one of them.
constexpr std::uint32_t kCharacterTypeMagic = 0x20090720;
constexpr std::uint32_t kCharacterTypeStrings = _NL_NUM_LC_CTYPE & 0xffff;
constexpr std::uint32_t kCodesetString = CODESET & 0xffff;

// glibc's locale archive: a header of 32-bit words (magic number first),
// whose name table is an array of entries of three words (a hash, the
// name's offset, 0 for an empty entry, and the locale's record's offset).
// A record is a reference count, then an (offset, length) pair for each
// category, in the order of their numbers.
constexpr std::uint32_t kArchiveMagic = 0xde020109;
constexpr std::size_t kNameTableOffsetWord = 2;
constexpr std::size_t kNameTableEntriesWord = 4;
constexpr std::size_t kNameTableEntryBytes = 12;
constexpr int kArchiveCategories = LC_IDENTIFICATION + 1;

// The components of a locale name that glibc's search keeps or drops, as the bits
// of its search order.
enum NameComponent : unsigned {
  kNormalizedCodeset = 1,
  kCodeset = 2,
  kTerritory = 4,
  kModifier = 8
};

// glibc's normalized codeset: ASCII letters in lower case and digits, nothing
// else, with "iso" before digits alone.
std::string NormalizedCodeset(std::string_view codeset) {
  std::string out;
  for (char c : codeset) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out.find_first_not_of("0123456789") == std::string::npos ? "iso" + out : out;
}

// The 32-bit word at `offset` in `bytes`, or nullopt where it runs past them.
std::optional<std::uint32_t> WordAt(std::span<const unsigned char> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(std::uint32_t)) return std::nullopt;
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  return word;
}

// The NUL-terminated string at `offset` in `bytes`, or nullopt where it runs
// past them.
std::optional<std::string_view> StringAt(std::span<const unsigned char> bytes, std::size_t offset) {
  if (offset >= bytes.size()) return std::nullopt;
  const auto* const begin = reinterpret_cast<const char*>(bytes.data() + offset);
  const void* const end = std::memchr(begin, '\0', bytes.size() - offset);
  if (end == nullptr) return std::nullopt;
  return std::string_view(begin, static_cast<const char*>(end) - begin);
}

// A locale name, split as language[_territory][.codeset][@modifier]; a name
// without a language is all language.
struct NameParts {
  std::string_view language;
  std::string_view territory;
  std::string_view codeset;
  std::string_view modifier;
};

NameParts Split(std::string_view name) {
  const std::size_t language_end = std::min(name.find_first_of("_.@"), name.size());
  if (language_end == 0) return {name, {}, {}, {}};
  std::string_view rest = name.substr(language_end);
  const auto take = [&rest](char separator, const char* ends) {
    if (rest.empty() || rest.front() != separator) return std::string_view();
    const std::size_t end = std::min(rest.find_first_of(ends, 1), rest.size());
    const std::string_view part = rest.substr(1, end - 1);
    rest.remove_prefix(end);
    return part;
  };
  const std::string_view language = name.substr(0, language_end);
  const std::string_view territory = take('_', ".@");
  const std::string_view codeset = take('.', "@");
  return {language, territory, codeset, take('@', "")};
}

// The name built again from the parts that `kept` keeps.
std::string Join(const NameParts& name, std::string_view normalized, unsigned kept) {
  std::string joined(name.language);
  if ((kept & kTerritory) != 0) (joined += '_') += name.territory;
  if ((kept & kCodeset) != 0) (joined += '.') += name.codeset;
  if ((kept & kNormalizedCodeset) != 0) (joined += '.') += normalized;
  if ((kept & kModifier) != 0) (joined += '@') += name.modifier;
  return joined;
}

// The name built again from every set of the parts that it has, the sets
// taken as numbers from the highest down; the codeset comes as written or
// normalized, never both.
std::vector<std::string> NameVariants(std::string_view name) {
  const NameParts split = Split(name);
  const std::string normalized = NormalizedCodeset(split.codeset);
  unsigned parts = 0;
  if (!split.territory.empty()) parts |= kTerritory;
  if (!split.codeset.empty()) {
    parts |= normalized == split.codeset ? kCodeset : kCodeset | kNormalizedCodeset;
  }
  if (!split.modifier.empty()) parts |= kModifier;
  std::vector<std::string> variants;
  for (unsigned kept = parts + 1; kept-- > 0;) {
    if ((kept & ~parts) != 0 || ((kept & kCodeset) != 0 && (kept & kNormalizedCodeset) != 0)) {
      continue;
    }
    variants.push_back(Join(split, normalized, kept));
  }
  return variants;
}

// The name under which the archive holds the locale `name`: its codeset, if
// any, normalized.
std::string ArchiveName(std::string_view name) {
  const NameParts split = Split(name);
  if (split.codeset.empty()) return std::string(name);
  unsigned kept = kNormalizedCodeset;
  if (!split.territory.empty()) kept |= kTerritory;
  if (!split.modifier.empty()) kept |= kModifier;
  return Join(split, NormalizedCodeset(split.codeset), kept);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// Whether glibc refuses the name before it looks for any file: too long, a
// "/" in it (a path, which is not looked up in the folders), or a "." that
// names no codeset, which no file's codeset matches.
bool RefusedName(std::string_view name) {
  const NameParts split = Split(name);
  const std::size_t dot = name.find('.');
  const bool empty_codeset = dot != std::string_view::npos && dot < name.find('@') &&
                             split.codeset.empty() && split.language.size() < name.size();
  return name.size() > 255 || name.find('/') != std::string_view::npos || empty_codeset;
}

}  // namespace

std::optional<std::string> AliasTarget(std::string_view aliases, std::string_view name) {
  while (!aliases.empty()) {
    const std::size_t line_end = std::min(aliases.find('\n'), aliases.size());
    std::string_view line = aliases.substr(0, line_end);
    aliases.remove_prefix(std::min(line_end + 1, aliases.size()));
    const auto next_word = [&line] {
      line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
      const std::string_view word = line.substr(0, line.find_first_of(kBlanks));
      line.remove_prefix(word.size());
      return word;
    };
    const std::string_view alias = next_word();
    const std::string_view target = next_word();
    if (!target.empty() && alias.front() != '#' && EqualIgnoringCase(alias, name)) {
      return std::string(target);
    }
  }
  return std::nullopt;
}

std::vector<std::string> CharacterTypeFiles(std::string_view name, const char* locpath) {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  if (locpath == nullptr || *locpath == '\0') files.push_back(kArchive);
  // LOCPATH's empty folders are dropped, as glibc drops them.
  for (std::string_view rest = locpath == nullptr ? "" : locpath; !rest.empty();) {
    const std::size_t end = std::min(rest.find(':'), rest.size());
    if (end > 0) folders.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  folders.push_back(kSystemFolder);
  for (const std::string& variant : NameVariants(name)) {
    for (const std::string& folder : folders) files.push_back(folder + "/" + variant + "/LC_CTYPE");
  }
  return files;
}

bool SoundCharacterType(std::span<const unsigned char> file, std::string_view codeset) {
  const std::optional<std::uint32_t> strings = WordAt(file, sizeof(std::uint32_t));
  if (WordAt(file, 0) != kCharacterTypeMagic || !strings || *strings < kCharacterTypeStrings) {
    return false;
  }
  const auto offset_of = [&](std::uint32_t string) {
    return WordAt(file, (2 + std::size_t{string}) * sizeof(std::uint32_t));
  };
  // The strings that glibc takes: a huge count in a sparse file is not
  // walked to its end.
  if (std::size_t{*strings} > (file.size() - 2 * sizeof(std::uint32_t)) / sizeof(std::uint32_t)) {
    return false;
  }
  for (std::uint32_t string = 0; string < kCharacterTypeStrings; ++string) {
    const std::optional<std::uint32_t> offset = offset_of(string);
    if (!offset || *offset > file.size()) return false;
  }
  const std::optional<std::string_view> name = StringAt(file, *offset_of(kCodesetString));
  return name && (codeset.empty() || NormalizedCodeset(*name) == NormalizedCodeset(codeset));
}

std::span<const unsigned char> ArchivedCharacterType(std::span<const unsigned char> archive,
                                                     std::string_view name) {
  constexpr std::size_t kWord = sizeof(std::uint32_t);
  const std::optional<std::uint32_t> table = WordAt(archive, kNameTableOffsetWord * kWord);
  const std::optional<std::uint32_t> entries = WordAt(archive, kNameTableEntriesWord * kWord);
  if (WordAt(archive, 0) != kArchiveMagic || !table || !entries) return {};
  // glibc looks names up in the table by their hash, so the whole table
  // must lie in the file.
  if (*table > archive.size() ||
      std::size_t{*entries} > (archive.size() - *table) / kNameTableEntryBytes) {
    return {};
  }
  const std::string wanted = ArchiveName(name);
  for (std::uint32_t entry = 0; entry < *entries; ++entry) {
    const std::size_t at = *table + std::size_t{entry} * kNameTableEntryBytes;
    const std::optional<std::uint32_t> name_offset = WordAt(archive, at + kWord);
    const std::optional<std::uint32_t> record = WordAt(archive, at + 2 * kWord);
    if (!name_offset || !record) return {};
    if (*name_offset == 0 || StringAt(archive, *name_offset) != wanted) continue;
    // glibc takes every category of the record, so each must lie in the
    // file; the character type's is the one returned.
    std::span<const unsigned char> character_type;
    for (int category = 0; category < kArchiveCategories; ++category) {
      const std::size_t pair = *record + kWord + 2 * kWord * static_cast<std::size_t>(category);
      const std::optional<std::uint32_t> offset = WordAt(archive, pair);
      const std::optional<std::uint32_t> length = WordAt(archive, pair + kWord);
      if (!offset || !length || *offset > archive.size() || *length > archive.size() - *offset) {
        return {};
      }
      if (category == LC_CTYPE) character_type = archive.subspan(*offset, *length);
    }
    return character_type;
  }
  return {};
}

Mapped MapLocaleFile(const std::string& path,
                     const std::function<bool(std::span<const unsigned char>)>& sound) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Mapped::kNothing;
  struct stat st;
  const bool examined = fstat(fd, &st) == 0;
  Mapped mapped = Mapped::kNothing;
  if (examined && S_ISDIR(st.st_mode)) {
    mapped = MapLocaleFile(path + "/SYS_LC_CTYPE", sound);
  } else if (examined) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* const mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
      mapped = errno == ENOMEM ? Mapped::kShortOfMemory : Mapped::kNothing;
    } else {
      mapped = sound({static_cast<const unsigned char*>(mapping), size}) ? Mapped::kSound
                                                                         : Mapped::kUnsound;
      munmap(mapping, size);
    }
  }
  close(fd);
  return mapped;
}

bool CharacterTypeRanShort(std::string_view name, std::string_view target, const char* locpath) {
  if (RefusedName(name) || RefusedName(target)) return false;
  const auto sound_in_archive = [&](std::span<const unsigned char> archive) {
    return std::ranges::any_of(
        std::initializer_list<std::string_view>{name, target}, [&](std::string_view held) {
          return SoundCharacterType(ArchivedCharacterType(archive, held), Split(held).codeset);
        });
  };
  const auto sound_file = [&](std::span<const unsigned char> file) {
    return SoundCharacterType(file, Split(target).codeset);
  };
  for (const std::string& file : CharacterTypeFiles(target, locpath)) {
    const Mapped mapped =
        file == kArchive ? MapLocaleFile(file, sound_in_archive) : MapLocaleFile(file, sound_file);
    if (mapped == Mapped::kShortOfMemory || mapped == Mapped::kSound) return true;
  }
  return false;
}

}  // namespace a2t::platform
