#include "platform/posix_lacking_characters.h"

#include <cassert>
#include <cerrno>

namespace a2t::platform {
namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

LackingCharacters::~LackingCharacters() {
  if (probe_ != kNoIconv) iconv_close(probe_);
}

bool LackingCharacters::Open(const char* set) {
  errno = 0;
  probe_ = iconv_open(set, "UTF-16LE");
  return probe_ != kNoIconv || errno != ENOMEM;
}

bool LackingCharacters::Lacks(char16_t c) {
  assert(!IsSurrogate(c));
  if (probe_ == kNoIconv) return false;
  const unsigned block = c >> 8;
  if (!asked_[block]) AskBlock(block);
  return lacking_[c];
}

// Each character is converted alone from the initial state; one that the set
// holds back to see what follows writes nothing yet and is not lacking.
void LackingCharacters::AskBlock(unsigned block) {
  for (unsigned c = block << 8; c < (block + 1) << 8; ++c) {
    if (IsSurrogate(static_cast<char16_t>(c))) continue;
    const char16_t unit = static_cast<char16_t>(c);
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(&unit));
    std::size_t in_left = sizeof unit;
    char bytes[16];
    char* out = bytes;
    std::size_t out_left = sizeof bytes;
    const std::size_t rc = iconv(probe_, &in, &in_left, &out, &out_left);
    lacking_[c] = rc == static_cast<std::size_t>(-1) && errno == EILSEQ;
    iconv(probe_, nullptr, nullptr, nullptr, nullptr);
  }
  asked_[block] = true;
}

}  // namespace a2t::platform
