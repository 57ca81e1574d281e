/*
 * Lists the places a locale's character type may be mapped from and tells whether mapping one of
 * them fails for lack of memory. CharacterTypeFiles has NameVariants split the name and rebuild it
 * from fewer and fewer parts, with NormalizedCodeset giving the codeset's second spelling, and
 * pairs each variant with each folder. AliasTarget and MappingRunsShort stand apart from that
 * path: resolving an alias beforehand and probing the listed files afterwards are left to the
 * caller.
 */
#include "platform/posix_locale_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace a2t::platform {
namespace {

constexpr char kSystemFolder[] = "/usr/lib/locale";
constexpr char kArchive[] = "/usr/lib/locale/locale-archive";
constexpr std::string_view kBlanks = " \t\v\f\r";

// The parts of a locale name that glibc's search keeps or drops, as the bits
// of its search order.
enum Part : unsigned { kNormalizedCodeset = 1, kCodeset = 2, kTerritory = 4, kModifier = 8 };

// glibc's normalized codeset: ASCII letters in lower case and digits, nothing
// else, with "iso" before digits alone.
std::string NormalizedCodeset(std::string_view codeset) {
  std::string out;
  for (char c : codeset) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  // "UTF-8" gives "utf8"; "8859-1" leaves "88591", digits alone, and gives "iso88591". An empty
  // codeset would give "iso", which NameVariants never uses because it tests the codeset itself.
  return out.find_first_not_of("0123456789") == std::string::npos ? "iso" + out : out;
}

// name split as language[_territory][.codeset][@modifier], then built again
// from every set of the parts that it has, the sets taken as numbers from
// the highest down; the codeset comes as written or normalized, never both.
// A name without a language is taken whole.
std::vector<std::string> NameVariants(std::string_view name) {
  const std::size_t language_end = std::min(name.find_first_of("_.@"), name.size());
  if (language_end == 0) return {std::string(name)};
  std::string_view rest = name.substr(language_end);
  const auto take = [&rest](char separator, const char* ends) {
    if (rest.empty() || rest.front() != separator) return std::string_view();
    // The search starts at 1 to step over the separator. An empty ends matches nothing, so the
    // part then runs to the end of rest.
    const std::size_t end = std::min(rest.find_first_of(ends, 1), rest.size());
    const std::string_view part = rest.substr(1, end - 1);
    rest.remove_prefix(end);
    return part;
  };
  // The takes must follow the order of the parts in the name, since each one looks only at the
  // front of what the last one left.
  const std::string_view territory = take('_', ".@");
  const std::string_view codeset = take('.', "@");
  const std::string_view modifier = take('@', "");
  const std::string normalized = NormalizedCodeset(codeset);
  unsigned parts = 0;
  if (!territory.empty()) parts |= kTerritory;
  // A codeset already in normalized form, such as "utf8", sets one bit only; with both, the same
  // variant would be listed twice.
  if (!codeset.empty()) parts |= normalized == codeset ? kCodeset : kCodeset | kNormalizedCodeset;
  if (!modifier.empty()) parts |= kModifier;
  std::vector<std::string> variants;
  // The test comes before the decrement, so kept runs from parts down to 0, the bare language,
  // without wrapping. For "de_DE.UTF-8" parts is 7: 7 and 3 are skipped for holding both codesets,
  // and 6, 5, 4, 2, 1, 0 give de_DE.UTF-8, de_DE.utf8, de_DE, de.UTF-8, de.utf8, de.
  for (unsigned kept = parts + 1; kept-- > 0;) {
    if ((kept & ~parts) != 0 || ((kept & kCodeset) != 0 && (kept & kNormalizedCodeset) != 0)) {
      continue;
    }
    std::string variant(name.substr(0, language_end));
    if ((kept & kTerritory) != 0) (variant += '_') += territory;
    if ((kept & kCodeset) != 0) (variant += '.') += codeset;
    if ((kept & kNormalizedCodeset) != 0) (variant += '.') += normalized;
    if ((kept & kModifier) != 0) (variant += '@') += modifier;
    variants.push_back(std::move(variant));
  }
  return variants;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<std::string> AliasTarget(std::string_view aliases, std::string_view name) {
  while (!aliases.empty()) {
    const std::size_t line_end = std::min(aliases.find('\n'), aliases.size());
    std::string_view line = aliases.substr(0, line_end);
    // The clamp lets a last line without a newline end the loop.
    aliases.remove_prefix(std::min(line_end + 1, aliases.size()));
    const auto next_word = [&line] {
      line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
      const std::string_view word = line.substr(0, line.find_first_of(kBlanks));
      line.remove_prefix(word.size());
      return word;
    };
    const std::string_view alias = next_word();
    const std::string_view target = next_word();
    // A target is found only after an alias, so testing it first also makes front() valid on blank
    // lines. The first matching line wins.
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

bool MappingRunsShort(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool examined = fstat(fd, &st) == 0;
  bool runs_short = false;
  if (examined && S_ISDIR(st.st_mode)) {
    // Opening a folder read-only succeeds, so it is told apart only here, by its mode.
    runs_short = MappingRunsShort(path + "/SYS_LC_CTYPE");
  } else if (examined) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* const mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
      // errno is read before close, which could overwrite it. An empty file fails with EINVAL, as
      // a mapping of length 0 is refused, and so counts as no shortage.
      runs_short = errno == ENOMEM;
    } else {
      munmap(mapping, size);
    }
  }
  close(fd);
  return runs_short;
}

}  // namespace a2t::platform
