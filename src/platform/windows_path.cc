/*
 * Walks a path by whole characters and returns a pointer into it, not a copy.
 */
#include "platform/windows_path.h"

namespace a2t::platform {

const char* BaseName(const char* path, UINT code_page) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; p = CharNextExA(static_cast<WORD>(code_page), p, 0)) {
    if (*p == '\\') base = p + 1;
  }
  return base;
}

}  // namespace a2t::platform
