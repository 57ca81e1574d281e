// Absolute paths for messages, made lexically: no symbolic link is resolved
// and the file need not exist.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_PATH_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_PATH_H_

#include <string>
#include <string_view>

namespace a2t::platform {

// base joined with name (name alone when it is absolute), with empty and "."
// segments dropped and each ".." taking away the segment before it.
std::string JoinNormalized(std::string_view base, std::string_view name);

// name made absolute against the current directory. Where the current
// directory cannot be told, the name comes back normalized but relative.
std::string AbsolutePath(const char* name);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_PATH_H_
