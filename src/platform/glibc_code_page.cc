#include "platform/glibc_code_page.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/ascii_units.h"
#include "util/utf16.h"

namespace a2t::platform {
namespace {

// The code units of the character at [at, end): 2 for a surrogate pair,
// else 1. Where a character stands as "?", so does a whole pair.
std::size_t CharacterUnits(const char16_t* at, const char16_t* end) {
  return IsHighSurrogate(*at) && at + 1 != end && IsLowSurrogate(at[1]) ? 2 : 1;
}

// The most units handed to one iconv call, and the fewest: iconv converts
// its input a buffer of some thousand characters at a time and, when it
// refuses a character, converts that buffer's start again to find where it
// stopped; after a refusal the calls start small and double as they go
// through.
constexpr std::size_t kMaxChunkUnits = 1024;
constexpr std::size_t kFirstChunkUnits = 8;
// No set writes more for one unit of text than ISO-2022-CN-EXT does for a
// character of CNS 11643 planes 3 to 7 after one of another of them: its
// designation, its single shift and its two bytes.
constexpr std::size_t kMaxBytesPerUnit = 8;
// Nor more in one call beyond its own units' bytes than the character held
// back from the call before, with its escape sequence, and the return to the
// initial state.
constexpr std::size_t kMaxHeldBytes = 16;

// out[0, used_) holds the text converted so far.
class IconvOutput {
 public:
  // Sized first for a single-byte set, the rule; others grow it as they go.
  IconvOutput(std::string& out, std::size_t units) : out_(out) {
    out_.resize(units + kMaxHeldBytes);
  }

  // One iconv call on [*in, end), with room for what those units can write:
  // a call that runs out of room in the middle of a character can come out
  // wrong (glibc's ISO-2022-JP-3 and ISO-2022-CN converters then misplace or
  // repeat an escape sequence). errno is iconv's.
  std::size_t Convert(iconv_t cd, char16_t** in, const char16_t* end) {
    const std::size_t units = static_cast<std::size_t>(end - *in);
    Reserve(units * kMaxBytesPerUnit + kMaxHeldBytes);
    char* src = reinterpret_cast<char*>(*in);
    std::size_t src_left = 2 * units;
    char* dst = out_.data() + used_;
    std::size_t dst_left = out_.size() - used_;
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    *in = reinterpret_cast<char16_t*>(src);
    used_ = static_cast<std::size_t>(dst - out_.data());
    return rc;
  }

  // Writes out what the converter holds and returns it to its initial state.
  void Flush(iconv_t cd) {
    Reserve(kMaxHeldBytes);
    char* dst = out_.data() + used_;
    std::size_t dst_left = out_.size() - used_;
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    used_ = static_cast<std::size_t>(dst - out_.data());
  }

  // More room than any set needs: a call that ran out of room with all of it
  // makes progress in the next.
  void Grow() { out_.resize(2 * out_.size()); }

  void PutAsciiQuestionMark() {
    Reserve(1);
    out_[used_++] = '?';
  }

  void Finish() { out_.resize(used_); }

 private:
  void Reserve(std::size_t room) {
    if (out_.size() - used_ < room) out_.resize(std::max(used_ + room, 2 * out_.size()));
  }

  std::string& out_;
  std::size_t used_ = 0;
};

const std::size_t kIconvFailed = static_cast<std::size_t>(-1);
constexpr char16_t kQuestionMark = u'?';

// Where a call that starts at unit and takes at most chunk units stops,
// never between the two halves of a pair: [unit, end) holds only whole ones.
char16_t* ChunkEnd(char16_t* unit, char16_t* end, std::size_t chunk) {
  char16_t* stop = unit + std::min(chunk, static_cast<std::size_t>(end - unit));
  if (stop != end && IsHighSurrogate(stop[-1])) {
    assert(IsLowSurrogate(*stop));
    ++stop;
  }
  return stop;
}

// Takes a text apart into pieces that iconv converts whole, "?" standing in
// each for every unpaired surrogate and for every character that the set
// lacks on its own. So iconv writes each "?" as the set writes it, in the
// state that the set is in at that point (after an escape sequence, or after
// a character that it holds back), and nothing combines across it. A
// character that follows one that the set may hold back is left to iconv,
// which alone knows whether the two combine.
class QuestionMarks {
 public:
  QuestionMarks(LackingCharacters& lacking, std::u16string_view text)
      : lacking_(lacking), unit_(text.data()), end_(text.data() + text.size()) {}

  bool Done() const { return unit_ == end_; }

  // The next piece, into piece[0, kMaxChunkUnits); returns its end.
  char16_t* Next(char16_t* piece) {
    using Answer = LackingCharacters::Answer;
    char16_t* out = piece;
    while (unit_ != end_ && out < piece + kMaxChunkUnits - 1) {
      const char16_t u = *unit_;
      if (lacking_.HasWholeBlockOf(u)) {
        *out++ = u;
        after_held_ = false;
        ++unit_;
        continue;
      }
      if (!IsHighSurrogate(u) && !IsLowSurrogate(u)) {
        const Answer answer = lacking_.Ask(u);
        *out++ = answer == Answer::kLacks && !after_held_ ? kQuestionMark : u;
        after_held_ = answer == Answer::kHoldsBack;
        ++unit_;
        continue;
      }
      if (CharacterUnits(unit_, end_) == 1) {
        *out++ = kQuestionMark;  // unpaired
        after_held_ = false;
        ++unit_;
        continue;
      }
      const Answer answer = lacking_.Ask(0x10000 + ((u - 0xD800) << 10) + (unit_[1] - 0xDC00));
      if (answer == Answer::kLacks && !after_held_) {
        *out++ = kQuestionMark;
      } else {
        *out++ = u;
        *out++ = unit_[1];
      }
      after_held_ = answer == Answer::kHoldsBack;
      unit_ += 2;
    }
    return out;
  }

 private:
  LackingCharacters& lacking_;
  const char16_t* unit_;
  const char16_t* const end_;
  bool after_held_ = false;  // whether the set may hold back the last character taken
};

// Converts [unit, end), which holds only whole pairs, in calls of at most
// *chunk units. A character that the set refuses where it stands becomes a
// "?" in its place, converted with what follows.
void ConvertPiece(iconv_t cd, char16_t* unit, char16_t* end, std::size_t* chunk,
                  IconvOutput& output) {
  while (unit != end) {
    char16_t* const stop = ChunkEnd(unit, end, *chunk);
    const std::size_t rc = output.Convert(cd, &unit, stop);
    const int error = errno;
    if (rc != kIconvFailed) {
      *chunk = std::min(2 * *chunk, kMaxChunkUnits);
      continue;
    }
    // Out of room, were a set to write more than its bound.
    if (error == E2BIG) {
      output.Grow();
      continue;
    }
    assert(unit != stop);
    *chunk = kFirstChunkUnits;
    if (*unit == kQuestionMark) {
      output.PutAsciiQuestionMark();  // the set lacks even "?"
      ++unit;
      continue;
    }
    unit += CharacterUnits(unit, end) - 1;
    *unit = kQuestionMark;
  }
}

// The character set of the current LC_CTYPE, its name cut at the first "/":
// what follows is an option of iconv's, as iconv itself reads the name.
std::string CharacterSet() {
  const char* codeset = nl_langinfo(CODESET);
  return std::string(codeset, std::strcspn(codeset, "/"));
}

bool LocaleWritesUtf8(const std::string& set) {
  const char* ctype = setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
    return true;
  }
  return strcasecmp(set.c_str(), "UTF-8") == 0 || strcasecmp(set.c_str(), "UTF8") == 0;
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
      NarrowAscii4(in, reinterpret_cast<char*>(p));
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

GlibcCodePage::~GlibcCodePage() {
  if (iconv_ != kNoIconv) iconv_close(iconv_);
}

bool GlibcCodePage::Open() {
  const std::string set = CharacterSet();
  if (LocaleWritesUtf8(set)) return true;
  iconv_ = iconv_open(set.c_str(), "UTF-16LE");
  // glibc says EINVAL both for a set that it has no converter for and for a
  // converter whose modules it could not load, for want of memory among other
  // reasons. A second try loads what a passing shortage refused. A lasting
  // one needs no test here: the table's first block, larger than any module,
  // is refused next and ends the run with the report.
  if (iconv_ == kNoIconv) iconv_ = iconv_open(set.c_str(), "UTF-16LE");
  if (iconv_ != kNoIconv) {
    kind_ = Kind::kIconv;
    return lacking_.Open(set.c_str());
  }
  if (errno == ENOMEM) return false;
  kind_ = Kind::kAsciiOnly;
  return true;
}

void GlibcCodePage::Convert(std::u16string_view text, std::string& out) {
  out.clear();
  switch (kind_) {
    case Kind::kUtf8: AppendUtf8(text, out); return;
    case Kind::kIconv: ConvertWithIconv(text, out); return;
    case Kind::kAsciiOnly: AppendAsciiOrQuestionMarks(text, out); return;
  }
}

// The whole text is one conversion, in pieces, flushed at its end: the set's
// state runs from one piece into the next and no text's state reaches the
// next text.
void GlibcCodePage::ConvertWithIconv(std::u16string_view text, std::string& out) {
  IconvOutput output(out, text.size());
  QuestionMarks marks(lacking_, text);
  char16_t piece[kMaxChunkUnits];
  std::size_t chunk = kFirstChunkUnits;
  while (!marks.Done()) ConvertPiece(iconv_, piece, marks.Next(piece), &chunk, output);
  output.Flush(iconv_);
  output.Finish();
}

}  // namespace a2t::platform
