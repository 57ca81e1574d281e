// UTF-16 text that is all ASCII, narrowed to its bytes four units at a time:
// the commands of a table are mostly ASCII, and short.
#ifndef ACTIONNAME2TXT_UTIL_ASCII_UNITS_H_
#define ACTIONNAME2TXT_UTIL_ASCII_UNITS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace a2t {

// Whether the four units at in are all below 0x80.
inline bool AreAscii4(const char16_t* in) {
  std::uint64_t units;  // in any byte order
  std::memcpy(&units, in, 8);
  return (units & 0xFF80FF80FF80FF80u) == 0;
}

// Four ASCII units as their low bytes. They are made apart from the output,
// which the compiler cannot tell from the input, so that it can narrow the
// four together.
inline void NarrowAscii4(const char16_t* in, char* out) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(in[i]);
  std::memcpy(out, bytes, 4);
}

// Writes text's units as bytes at out, where there is room for text.size()
// of them, and returns their end, when every unit is below 0x80; otherwise
// null, and out[0, text.size()) holds no particular bytes.
inline char* NarrowAscii(std::u16string_view text, char* out) {
  const char16_t* in = text.data();
  const std::size_t n = text.size();
  std::size_t done = 0;
  for (; n - done >= 4; done += 4) {
    if (!AreAscii4(in + done)) return nullptr;
    NarrowAscii4(in + done, out + done);
  }
  // The last one to three units: again the last four, over ones already
  // narrowed, where the text has four.
  if (done < n && n >= 4) {
    if (!AreAscii4(in + n - 4)) return nullptr;
    NarrowAscii4(in + n - 4, out + n - 4);
    return out + n;
  }
  for (; done < n; ++done) {
    if (in[done] >= 0x80) return nullptr;
    out[done] = static_cast<char>(in[done]);
  }
  return out + n;
}

}  // namespace a2t

#endif  // ACTIONNAME2TXT_UTIL_ASCII_UNITS_H_
