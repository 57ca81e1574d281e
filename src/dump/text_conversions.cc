#include "dump/text_conversions.h"

#include <cstring>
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

ShortText::ShortText(std::string_view s) : size_(static_cast<std::uint8_t>(s.size())) {
  std::memcpy(chars_, s.data(), s.size());
}

std::string_view TrimBlanks(std::string_view text) { return Trim(text); }
std::u16string_view TrimBlanks(std::u16string_view text) { return Trim(text); }

ShortText DecimalText(std::int32_t value) {
  // The magnitude as unsigned, so that -2147483648 needs no special case.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  char digits[ShortText::kCapacity];
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = '-';
  return ShortText(std::string_view(digits + start, sizeof digits - start));
}

void WideToAnsi(platform::Env& env, std::u16string_view text, std::string& out) {
  if (text.empty()) {
    out.clear();
    return;
  }
  env.WideToAnsi(text, out);
}

}  // namespace a2t
