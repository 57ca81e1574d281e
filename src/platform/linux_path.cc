/*
 * Paths are split at slashes into views of the caller's strings, and JoinNormalized copies the
 * segments that remain into a new string. AbsolutePath gets its base from getcwd, or through
 * ReadProcLink where getcwd fails.
 */
#include "platform/linux_path.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <vector>

namespace a2t::platform {
namespace {

void AppendSegments(std::string_view path, std::vector<std::string_view>& segments) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // At the root there is nothing to take away, so "/../a" becomes "/a".
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
}

}  // namespace

std::string JoinNormalized(std::string_view base, std::string_view name) {
  const bool absolute_name = !name.empty() && name.front() == '/';
  const bool absolute = absolute_name || (!base.empty() && base.front() == '/');
  std::vector<std::string_view> segments;
  if (!absolute_name) AppendSegments(base, segments);
  AppendSegments(name, segments);
  std::string result;
  for (const std::string_view segment : segments) {
    // A relative result gets no leading slash: "" and "a/./b" give "a/b".
    if (absolute || !result.empty()) result += '/';
    result += segment;
  }
  if (result.empty() && absolute) result.push_back('/');
  return result;
}

std::string AbsolutePath(const char* name) {
  std::string cwd(4096, '\0');
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (errno != ERANGE) {
      // getcwd refuses a directory that has been deleted.
      if (!ReadProcLink("/proc/self/cwd", cwd.data(), cwd.size())) return JoinNormalized("", name);
      break;
    }
    cwd.resize(cwd.size() * 2);
  }
  // Both getcwd and ReadProcLink end the path with a zero; the rest of the buffer must go, or it
  // would count as part of the path.
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return JoinNormalized(cwd, name);
}

bool ReadProcLink(const char* link, char* buffer, std::size_t size) {
  assert(size > 0);
  const ssize_t n = readlink(link, buffer, size);
  // readlink cuts a long target without an error and adds no zero, so a count equal to size may be
  // a cut path and leaves no room for the terminator.
  if (n <= 0 || static_cast<std::size_t>(n) >= size) return false;  // none, or cut
  std::string_view path(buffer, static_cast<std::size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted) {
    path.remove_suffix(kDeleted.size());
  }
  buffer[path.size()] = '\0';
  return true;
}

}  // namespace a2t::platform
