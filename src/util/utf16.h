// The halves of UTF-16 surrogate pairs, for the code that converts command
// text on each system.
#ifndef ACTIONNAME2TXT_UTIL_UTF16_H_
#define ACTIONNAME2TXT_UTIL_UTF16_H_

namespace a2t {

constexpr bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace a2t

#endif  // ACTIONNAME2TXT_UTIL_UTF16_H_
