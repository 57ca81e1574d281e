// What a character set of glibc's iconv does with each character converted
// on its own, asked of iconv once for each block of 256 characters that a
// text reaches.
#ifndef ACTIONNAME2TXT_PLATFORM_GLIBC_LACKING_CHARACTERS_H_
#define ACTIONNAME2TXT_PLATFORM_GLIBC_LACKING_CHARACTERS_H_

#include <iconv.h>

#include <bitset>
#include <cassert>
#include <memory>

namespace a2t::platform {

// What iconv_open returns, and an iconv_t holds, for no converter.
inline const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

class LackingCharacters {
 public:
  // The characters of Unicode, [0, kCharacters).
  static constexpr char32_t kCharacters = 0x110000;

  enum class Answer : unsigned char {
    kUnasked,    // not yet asked of iconv
    kHas,        // written out at once
    kLacks,      // refused
    kHoldsBack,  // kept until the next character shows whether it combines
  };

  LackingCharacters() = default;
  ~LackingCharacters();
  LackingCharacters(const LackingCharacters&) = delete;
  LackingCharacters& operator=(const LackingCharacters&) = delete;

  // Opens a converter of its own to the set. False when memory ran out;
  // where the set cannot be opened, every character is had.
  bool Open(const char* set);

  // Whether the set has every character of u's block of 256, as asked so
  // far (never for a block of surrogates, which is never asked).
  bool HasWholeBlockOf(char16_t u) const { return whole_blocks_[u >> 8]; }

  // What the set does with c, converted alone from the initial state. c is
  // below kCharacters and not a surrogate.
  Answer Ask(char32_t c) {
    assert(c < kCharacters && (c < 0xD800 || c > 0xDFFF));
    Answer* plane = planes_[c >> 16].get();
    if (plane == nullptr || plane[c & 0xFFFF] == Answer::kUnasked) plane = AskBlock(c >> 8);
    return plane[c & 0xFFFF];
  }

 private:
  // Asks the 256 characters of a block that holds no surrogate; returns the
  // block's plane.
  Answer* AskBlock(char32_t block);

  iconv_t probe_ = kNoIconv;
  // The answers for each plane of 65536 characters that a text has reached.
  std::unique_ptr<Answer[]> planes_[kCharacters >> 16];
  std::bitset<256> whole_blocks_;  // of the first plane
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_GLIBC_LACKING_CHARACTERS_H_
