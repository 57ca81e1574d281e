// The code page of the dump's command text on POSIX systems: the character
// set of the C library's locale, fixed once for the run.
#ifndef ACTIONNAME2TXT_PLATFORM_POSIX_CODE_PAGE_H_
#define ACTIONNAME2TXT_PLATFORM_POSIX_CODE_PAGE_H_

#include <iconv.h>

#include <string>
#include <string_view>

namespace a2t::platform {

// UTF-8, each unpaired surrogate written as U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

class PosixCodePage {
 public:
  // The character set of the current LC_CTYPE. A UTF-8 locale and the plain
  // C/POSIX locale write UTF-8; any other goes through iconv.
  PosixCodePage();
  ~PosixCodePage();
  PosixCodePage(const PosixCodePage&) = delete;
  PosixCodePage& operator=(const PosixCodePage&) = delete;

  // Replaces out with text in the code page. Through iconv, a character that
  // the set lacks, and an unpaired surrogate, becomes "?".
  void Convert(std::u16string_view text, std::string& out);

 private:
  void ConvertWithIconv(std::u16string_view text, std::string& out);

  iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);  // unused for UTF-8
};

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_POSIX_CODE_PAGE_H_
