// The code page of the dump's command text on POSIX systems: the character
// set of the C library's locale, fixed once for the run.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_CODE_PAGE_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_CODE_PAGE_H_

#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/posix_lacking_characters.h"

namespace a2t::platform {

// UTF-8, each unpaired surrogate written as U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

// ASCII as it stands, "?" for every other character (a surrogate pair is
// one character).
void AppendAsciiOrQuestionMarks(std::u16string_view text, std::string& out);

class PosixCodePage {
 public:
  // Writes UTF-8 until Open has chosen the locale's set.
  PosixCodePage() = default;
  ~PosixCodePage();
  PosixCodePage(const PosixCodePage&) = delete;
  PosixCodePage& operator=(const PosixCodePage&) = delete;

  // Takes the character set of the current LC_CTYPE: a UTF-8 locale and the
  // plain C/POSIX locale write UTF-8, a set that iconv knows goes through
  // iconv, and a set that it does not know writes ASCII and "?". A suffix of
  // the set's name from its first "/" on (//IGNORE, //TRANSLIT) is an option
  // of iconv's, not part of the set, and is left out. False when memory ran
  // out before the set could be opened.
  bool Open();

  // Replaces out with text in the code page. A character that the set lacks,
  // and an unpaired surrogate, becomes the set's "?".
  void Convert(std::u16string_view text, std::string& out);

 private:
  enum class Kind { kUtf8, kIconv, kAsciiOnly };

  void ConvertWithIconv(std::u16string_view text, std::string& out);

  Kind kind_ = Kind::kUtf8;
  iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);  // open only for kIconv
  LackingCharacters lacking_;                      // of iconv_'s set
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_CODE_PAGE_H_
