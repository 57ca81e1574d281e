#include "platform/posix_code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>

namespace a2t::platform {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code units of the character at [at, end): 2 for a surrogate pair,
// else 1. Where a character stands as "?", so does a whole pair.
std::size_t CharacterUnits(const char16_t* at, const char16_t* end) {
  return IsHighSurrogate(*at) && at + 1 != end && IsLowSurrogate(at[1]) ? 2 : 1;
}

bool LocaleWritesUtf8() {
  const char* ctype = setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    return true;
  }
  const char* codeset = nl_langinfo(CODESET);
  return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
}

}  // namespace

void AppendUtf8(std::u16string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + 3 * text.size());  // no unit takes more than 3 bytes
  auto* p = reinterpret_cast<unsigned char*>(out.data() + start);
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  while (in != end) {
    char32_t c = *in++;
    if (c < 0x80) {
      *p++ = static_cast<unsigned char>(c);
      continue;
    }
    if (c < 0x800) {
      *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      continue;
    }
    if (IsHighSurrogate(static_cast<char16_t>(c)) && in != end && IsLowSurrogate(*in)) {
      c = 0x10000 + ((c - 0xD800) << 10) + (*in++ - 0xDC00);
      *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
      *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      continue;
    }
    if (IsHighSurrogate(static_cast<char16_t>(c)) || IsLowSurrogate(static_cast<char16_t>(c))) {
      c = 0xFFFD;
    }
    *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(p) - out.data()));
}

void AppendAsciiOrQuestionMarks(std::u16string_view text, std::string& out) {
  const char16_t* const end = text.data() + text.size();
  for (const char16_t* unit = text.data(); unit != end;) {
    if (*unit < 0x80) {
      out += static_cast<char>(*unit++);
      continue;
    }
    out += '?';
    unit += CharacterUnits(unit, end);
  }
}

PosixCodePage::~PosixCodePage() {
  if (iconv_ != kNoIconv) iconv_close(iconv_);
}

bool PosixCodePage::Open() {
  if (LocaleWritesUtf8()) return true;
  errno = 0;
  iconv_ = iconv_open(nl_langinfo(CODESET), "UTF-16LE");
  if (iconv_ != kNoIconv) {
    kind_ = Kind::kIconv;
    return true;
  }
  // Any other error means that iconv has no converter for the set.
  if (errno == ENOMEM) return false;
  kind_ = Kind::kAsciiOnly;
  return true;
}

void PosixCodePage::Convert(std::u16string_view text, std::string& out) {
  out.clear();
  switch (kind_) {
    case Kind::kUtf8: AppendUtf8(text, out); return;
    case Kind::kIconv: ConvertWithIconv(text, out); return;
    case Kind::kAsciiOnly: AppendAsciiOrQuestionMarks(text, out); return;
  }
}

// Some sets (BIG5-HKSCS, EUC-JISX0213, SHIFT_JISX0213) hold a character back
// until they see whether the next one combines with it. After the last unit
// the converter is flushed, which writes out what it holds and returns it to
// its initial state, so that no text's state reaches the next.
void PosixCodePage::ConvertWithIconv(std::u16string_view text, std::string& out) {
  iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
  const char16_t* unit = text.data();
  const char16_t* const end = unit + text.size();
  // Single-byte sets are the rule; a multibyte one grows the output as needed.
  out.resize(text.size() + 16);
  std::size_t used = 0;
  for (;;) {
    const bool flushing = unit == end;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(unit));
    std::size_t in_left = static_cast<std::size_t>(end - unit) * 2;
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    const std::size_t rc = flushing ? iconv(iconv_, nullptr, nullptr, &dst, &dst_left)
                                    : iconv(iconv_, &in, &in_left, &dst, &dst_left);
    const int error = errno;
    used = static_cast<std::size_t>(dst - out.data());
    unit = reinterpret_cast<const char16_t*>(in);
    if (error == E2BIG && rc == static_cast<std::size_t>(-1)) {
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing) break;
    if (rc != static_cast<std::size_t>(-1)) continue;
    // A character that the set lacks, or a surrogate without its partner:
    // "?" stands for it and the conversion goes on after it.
    if (used == out.size()) out.resize(out.size() * 2);
    out[used++] = '?';
    unit += CharacterUnits(unit, end);
  }
  out.resize(used);
}

}  // namespace a2t::platform
