#include "platform/posix_code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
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

// out[0, used_) holds the text converted so far; out[used_, out.size()) is
// room for iconv to write into.
class IconvOutput {
 public:
  IconvOutput(std::string& out, std::size_t room) : out_(out) { out_.resize(room); }

  // One iconv call that writes into the room; errno is iconv's.
  std::size_t Convert(iconv_t cd, char** in, std::size_t* in_left) {
    char* dst = out_.data() + used_;
    std::size_t dst_left = out_.size() - used_;
    const std::size_t rc = iconv(cd, in, in_left, &dst, &dst_left);
    used_ = static_cast<std::size_t>(dst - out_.data());
    return rc;
  }

  void Grow() { out_.resize(2 * out_.size()); }

  void PutQuestionMark() {
    if (used_ == out_.size()) Grow();
    out_[used_++] = '?';
  }

  void Finish() { out_.resize(used_); }

 private:
  std::string& out_;
  std::size_t used_ = 0;
};

const std::size_t kIconvFailed = static_cast<std::size_t>(-1);
constexpr std::size_t kFirstChunkUnits = 8;
constexpr std::size_t kMaxChunkUnits = 1024;

// The first unpaired surrogate in [unit, end), or end.
const char16_t* NextUnpairedSurrogate(const char16_t* unit, const char16_t* end) {
  while (unit != end) {
    if (IsHighSurrogate(*unit) && unit + 1 != end && IsLowSurrogate(unit[1])) {
      unit += 2;
    } else if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit)) {
      return unit;
    } else {
      ++unit;
    }
  }
  return end;
}

// Where a call that starts at unit and takes at most chunk units stops,
// never between the two halves of a pair: [unit, end) holds only whole ones.
const char16_t* ChunkEnd(const char16_t* unit, const char16_t* end, std::size_t chunk) {
  const char16_t* stop = unit + std::min(chunk, static_cast<std::size_t>(end - unit));
  if (stop != end && IsHighSurrogate(stop[-1])) {
    assert(IsLowSurrogate(*stop));
    ++stop;
  }
  return stop;
}

// [unit, end) holds no unpaired surrogate. iconv converts its input a buffer
// of some thousand characters at a time and, when it meets a character that
// the set lacks, converts that buffer's start again to find where it stopped:
// were it handed the whole rest of the text each time, every "?" would cost
// thousands of characters' work. Each call is handed at most `chunk` units,
// few just after a "?" and twice as many after each call that went through.
// After a "?" the converter holds nothing back (it writes out what it held
// before it refuses a character), so the characters that follow and that the
// set lacks on their own are "?" too, without a call each.
void ConvertPiece(iconv_t cd, LackingCharacters& lacking, const char16_t* unit, const char16_t* end,
                  IconvOutput& output) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::size_t chunk = kFirstChunkUnits;
  bool after_question_mark = false;
  while (unit != end) {
    if (after_question_mark && CharacterUnits(unit, end) == 1 && lacking.Lacks(*unit)) {
      output.PutQuestionMark();
      ++unit;
      continue;
    }
    const char16_t* const stop = ChunkEnd(unit, end, chunk);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(unit));
    std::size_t in_left = static_cast<std::size_t>(stop - unit) * 2;
    const std::size_t rc = output.Convert(cd, &in, &in_left);
    const int error = errno;
    unit = reinterpret_cast<const char16_t*>(in);
    after_question_mark = false;
    if (rc != kIconvFailed) {
      chunk = std::min(2 * chunk, kMaxChunkUnits);
    } else if (error == E2BIG) {
      output.Grow();
    } else {
      // A character that the set lacks: "?" stands for it and the
      // conversion goes on after it.
      output.PutQuestionMark();
      unit += CharacterUnits(unit, end);
      chunk = kFirstChunkUnits;
      after_question_mark = true;
    }
  }
  // The flush writes out what the converter holds and returns it to its
  // initial state.
  while (output.Convert(cd, nullptr, nullptr) == kIconvFailed && errno == E2BIG) output.Grow();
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

namespace {

// Whether the four units at in are all below 0x80.
bool AreAscii4(const char16_t* in) {
  std::uint64_t units;  // in any byte order
  std::memcpy(&units, in, 8);
  return (units & 0xFF80FF80FF80FF80u) == 0;
}

// Four ASCII units as their low bytes. They are made apart from the output,
// which the compiler cannot tell from the input, so that it can narrow the
// four together.
void NarrowAscii4(const char16_t* in, unsigned char* out) {
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(in[i]);
  std::memcpy(out, bytes, 4);
}

// The character at in, of [in, end), in UTF-8 at out; both move past it.
void EncodeCharacter(const char16_t*& in, const char16_t* end, unsigned char*& out) {
  char32_t c = *in++;
  if (c < 0x80) {
    *out++ = static_cast<unsigned char>(c);
    return;
  }
  if (c < 0x800) {
    *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return;
  }
  if (IsHighSurrogate(static_cast<char16_t>(c)) && in != end && IsLowSurrogate(*in)) {
    c = 0x10000 + ((c - 0xD800) << 10) + (*in++ - 0xDC00);
    *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return;
  }
  if (IsHighSurrogate(static_cast<char16_t>(c)) || IsLowSurrogate(static_cast<char16_t>(c))) {
    c = 0xFFFD;
  }
  *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
  *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
}

}  // namespace

void AppendUtf8(std::u16string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + 3 * text.size());  // no unit takes more than 3 bytes
  auto* p = reinterpret_cast<unsigned char*>(out.data() + start);
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  while (in != end) {
    // Commands are mostly ASCII, and short: four units in a row that are
    // take one test and are narrowed together.
    if (end - in >= 4 && AreAscii4(in)) {
      NarrowAscii4(in, p);
      in += 4;
      p += 4;
      continue;
    }
    EncodeCharacter(in, end, p);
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
    return lacking_.Open(nl_langinfo(CODESET));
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
// until they see whether the next one combines with it. An unpaired surrogate
// is refused by iconv's UTF-16 side, ahead of the character held on the far
// side, so its "?" would come out before that character. The text is
// therefore converted piece by piece between its unpaired surrogates, each
// piece flushed at its end: characters keep their order, nothing combines
// across a "?", and no text's state reaches the next.
void PosixCodePage::ConvertWithIconv(std::u16string_view text, std::string& out) {
  // Single-byte sets are the rule; a multibyte one grows the output as needed.
  IconvOutput output(out, text.size() + 16);
  const char16_t* unit = text.data();
  const char16_t* const end = unit + text.size();
  for (;;) {
    const char16_t* const lone = NextUnpairedSurrogate(unit, end);
    ConvertPiece(iconv_, lacking_, unit, lone, output);
    if (lone == end) break;
    output.PutQuestionMark();
    unit = lone + 1;
  }
  output.Finish();
}

}  // namespace a2t::platform
