#include "dump/text_conversions.h"

#include <type_traits>

namespace a2t {
namespace {

template <class Unit>
bool IsBlank(Unit u) {
  using Unsigned = std::make_unsigned_t<Unit>;
  return static_cast<Unsigned>(u) <= 0x20;
}

template <class Unit>
std::basic_string_view<Unit> Trim(std::basic_string_view<Unit> text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) { return Trim(text); }
std::u16string_view TrimBlanks(std::u16string_view text) { return Trim(text); }

ShortText DecimalText(std::int32_t value) {
  // The magnitude as unsigned, so that -2147483648 needs no special case.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  // Two digits at a time: half the divisions of a digit-by-digit loop.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  ShortText text;
  std::size_t start = ShortText::kCapacity;
  while (magnitude >= 100) {
    const std::uint32_t pair = magnitude % 100;
    magnitude /= 100;
    start -= 2;
    text.chars_[start] = kPairs[2 * pair];
    text.chars_[start + 1] = kPairs[2 * pair + 1];
  }
  if (magnitude >= 10) {
    start -= 2;
    text.chars_[start] = kPairs[2 * magnitude];
    text.chars_[start + 1] = kPairs[2 * magnitude + 1];
  } else {
    text.chars_[--start] = static_cast<char>('0' + magnitude);
  }
  if (value < 0) text.chars_[--start] = '-';
  text.size_ = static_cast<std::uint8_t>(ShortText::kCapacity - start);
  return text;
}

void WideToAnsi(platform::Env& env, std::u16string_view text, std::string& out) {
  if (text.empty()) {
    out.clear();
    return;
  }
  env.WideToAnsi(text, out);
}

}  // namespace a2t
