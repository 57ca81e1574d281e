// What an iconv character set does with each character converted on its
// own, asked of iconv once for each block of 256 characters that a text
// reaches.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_LACKING_CHARACTERS_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_LACKING_CHARACTERS_H_

#include <iconv.h>

#include <bitset>

namespace a2t::platform {

class LackingCharacters {
 public:
  // The characters of Unicode, [0, kCharacters).
  static constexpr char32_t kCharacters = 0x110000;

  enum class Answer {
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

  // What the set does with c, converted alone from the initial state. c is
  // below kCharacters and not a surrogate.
  Answer Ask(char32_t c) {
    if (!asked_[c >> 8]) AskBlock(c >> 8);
    return lacking_[c] ? Answer::kLacks : held_[c] ? Answer::kHoldsBack : Answer::kHas;
  }

 private:
  void AskBlock(char32_t block);

  iconv_t probe_ = reinterpret_cast<iconv_t>(-1);
  std::bitset<kCharacters / 256> asked_;  // the blocks whose answers are in lacking_ and held_
  std::bitset<kCharacters> lacking_;
  std::bitset<kCharacters> held_;
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_LACKING_CHARACTERS_H_
