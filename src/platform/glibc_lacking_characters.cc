/*
 * Fills the answer tables that the header's inline Ask reads, by trying characters on a converter
 * separate from the one that converts the text, whose state the trials therefore leave alone. Open
 * has to come before the first Ask, because answers are kept: a block asked without a converter
 * stays kHas.
 */
#include "platform/glibc_lacking_characters.h"

#include <cassert>
#include <cerrno>

namespace a2t::platform {

LackingCharacters::~LackingCharacters() {
  if (probe_ != kNoIconv) iconv_close(probe_);
}

bool LackingCharacters::Open(const char* set) {
  errno = 0;
  probe_ = iconv_open(set, "UTF-16LE");
  if (probe_ != kNoIconv) return true;
  // Other failures leave probe_ at kNoIconv, so refusals are left to the text's own conversion.
  return errno != ENOMEM;
}

// Each character is converted alone from the initial state: refused, it is
// lacking; accepted with nothing written, the set holds it back.
LackingCharacters::Answer* LackingCharacters::AskBlock(char32_t block) {
  assert(block < kCharacters / 256 && (block < 0xD8 || block > 0xDF));
  std::unique_ptr<Answer[]>& plane = planes_[block >> 8];
  if (plane == nullptr) plane = std::make_unique<Answer[]>(0x10000);  // all kUnasked
  bool whole = true;
  for (char32_t c = block << 8; c < (block + 1) << 8; ++c) {
    Answer& answer = plane[c & 0xFFFF];
    answer = Answer::kHas;
    if (probe_ == kNoIconv) continue;
    char16_t units[2] = {static_cast<char16_t>(c), 0};
    std::size_t in_left = 2;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
      units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      in_left = 4;
    }
    char* in = reinterpret_cast<char*>(units);
    char bytes[32];
    char* out = bytes;
    std::size_t out_left = sizeof bytes;
    const std::size_t rc = iconv(probe_, &in, &in_left, &out, &out_left);
    if (rc == static_cast<std::size_t>(-1) && errno == EILSEQ) answer = Answer::kLacks;
    if (rc != static_cast<std::size_t>(-1) && out == bytes) answer = Answer::kHoldsBack;
    // Drops anything held back, so the next character also starts from the initial state.
    iconv(probe_, nullptr, nullptr, nullptr, nullptr);
    whole = whole && answer == Answer::kHas;
  }
  // One lacking or held-back character keeps the block off Next's shortcut.
  if (block < 256) whole_blocks_[block] = whole;
  return plane.get();
}

}  // namespace a2t::platform
