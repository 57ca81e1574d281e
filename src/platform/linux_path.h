// Absolute paths for messages, made lexically: no symbolic link is resolved
// and the file need not exist.
#ifndef ACTIONNAME2TXT_PLATFORM_LINUX_PATH_H_
#define ACTIONNAME2TXT_PLATFORM_LINUX_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace a2t::platform {

// base joined with name (name alone when it is absolute), with empty and "."
// segments dropped and each ".." taking away the segment before it.
std::string JoinNormalized(std::string_view base, std::string_view name);

// name made absolute against the current directory. A current directory
// that has been deleted is the path that it had, as /proc still knows it;
// where not even /proc can tell, the name comes back normalized but relative.
std::string AbsolutePath(const char* name);

// Reads a symbolic link of /proc that names a file or directory (such as
// /proc/self/cwd) into [buffer, buffer + size), zero-terminated, without the
// " (deleted)" that the kernel adds once it has been deleted. Allocates
// nothing; false where the link cannot be read or does not fit.
bool ReadProcLink(const char* link, char* buffer, std::size_t size);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_LINUX_PATH_H_
