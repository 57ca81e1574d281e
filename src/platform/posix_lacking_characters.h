// Which characters of the Basic Multilingual Plane an iconv character set
// lacks, asked of iconv once for each block of 256 that a text reaches.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_LACKING_CHARACTERS_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_LACKING_CHARACTERS_H_

#include <iconv.h>

#include <bitset>

namespace a2t::platform {

class LackingCharacters {
 public:
  LackingCharacters() = default;
  ~LackingCharacters();
  LackingCharacters(const LackingCharacters&) = delete;
  LackingCharacters& operator=(const LackingCharacters&) = delete;

  // Opens a converter of its own to the set. False when memory ran out;
  // where the set cannot be opened, Lacks answers false throughout.
  bool Open(const char* set);

  // Whether the set lacks c (not a surrogate) converted on its own by a
  // converter that holds nothing back.
  bool Lacks(char16_t c);

 private:
  void AskBlock(unsigned block);

  iconv_t probe_ = reinterpret_cast<iconv_t>(-1);
  std::bitset<256> asked_;      // the blocks whose answers are in lacking_
  std::bitset<65536> lacking_;  // for each asked block, the characters that the set lacks
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_LACKING_CHARACTERS_H_
