// Copying the short pieces that the table and the dump are made of.
#ifndef ACTIONNAME2TXT_UTIL_COPY_BYTES_H_
#define ACTIONNAME2TXT_UTIL_COPY_BYTES_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace a2t {

// Copies n bytes between buffers that do not overlap. Most strings of a table
// and most pieces of a dump line are under 64 bytes: fixed-size moves that
// overlap in the middle copy them without a library call and without the
// start-up cost of the string instructions that a compiler emits for a short
// copy whose bound it knows. Longer ones go 32 bytes at a time.
inline void CopyBytes(void* dst, const void* src, std::size_t n) {
  auto* d = static_cast<char*>(dst);
  const auto* s = static_cast<const char*>(src);
  assert(n == 0 || reinterpret_cast<std::uintptr_t>(d) + n <= reinterpret_cast<std::uintptr_t>(s) ||
         reinterpret_cast<std::uintptr_t>(s) + n <= reinterpret_cast<std::uintptr_t>(d));
  if (n > 32) {
    for (std::size_t at = 0; at < n - 32; at += 32) std::memcpy(d + at, s + at, 32);
    std::memcpy(d + n - 32, s + n - 32, 32);
  } else if (n >= 16) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

}  // namespace a2t

#endif  // ACTIONNAME2TXT_UTIL_COPY_BYTES_H_
