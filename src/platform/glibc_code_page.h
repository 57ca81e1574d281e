// The code page of the dump's command text: the character set of glibc's
// locale, fixed once for the run, converted by glibc's iconv as its
// converters behave.
#ifndef ACTIONNAME2TXT_PLATFORM_GLIBC_CODE_PAGE_H_
#define ACTIONNAME2TXT_PLATFORM_GLIBC_CODE_PAGE_H_

#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/glibc_lacking_characters.h"

namespace a2t::platform {

// UTF-8, each unpaired surrogate written as U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

// ASCII as it stands, "?" for every other character (a surrogate pair is
// one character).
void AppendAsciiOrQuestionMarks(std::u16string_view text, std::string& out);

class GlibcCodePage {
 public:
  // Writes UTF-8 until Open has chosen the locale's set.
  GlibcCodePage() = default;
  ~GlibcCodePage();
  GlibcCodePage(const GlibcCodePage&) = delete;
  GlibcCodePage& operator=(const GlibcCodePage&) = delete;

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
  iconv_t iconv_ = kNoIconv;   // open only for kIconv
  LackingCharacters lacking_;  // of iconv_'s set
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_GLIBC_CODE_PAGE_H_
