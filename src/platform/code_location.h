// Where a code address lies, for the failure report: the rules that hold
// whatever the system, and that each backend follows once it has asked its
// system for the address's module.
#ifndef ACTIONNAME2TXT_PLATFORM_CODE_LOCATION_H_
#define ACTIONNAME2TXT_PLATFORM_CODE_LOCATION_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace a2t::platform {

// The file name of a module (no directory) and an offset within it.
struct CodeLocation {
  char module_name[261] = {};  // zero-terminated, at most 260 characters
  std::uintptr_t offset = 0;

  // Takes name, the part of a module's path after its directory, cut at
  // 260 characters.
  void SetModuleName(const char* name) {
    const std::size_t n = std::min(std::strlen(name), sizeof module_name - 1);
    std::memcpy(module_name, name, n);
    module_name[n] = '\0';
  }

  // An address that no module holds is shown in the program's own file, at
  // the address less 0x1000; a zero address stays zero.
  void SetOutsideAnyModule(const void* address) {
    const auto raw = reinterpret_cast<std::uintptr_t>(address);
    offset = raw == 0 ? 0 : raw - 0x1000;
  }
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_CODE_LOCATION_H_
