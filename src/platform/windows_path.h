// File names in the 8-bit code pages of Windows.
#ifndef ACTIONNAME2TXT_PLATFORM_WINDOWS_PATH_H_
#define ACTIONNAME2TXT_PLATFORM_WINDOWS_PATH_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace a2t::platform {

// The part of path, in code page `code_page`, after its last backslash. In a
// double-byte code page a backslash byte that is the second byte of a
// character (0x5C follows a lead byte in code page 932) is no separator.
const char* BaseName(const char* path, UINT code_page = CP_ACP);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_WINDOWS_PATH_H_
