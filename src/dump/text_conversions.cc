#include "dump/text_conversions.h"

#include <cstring>
#include <type_traits>

#include "failure/failure.h"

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
  char* const end = text.chars_ + ShortText::kCapacity;
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * magnitude, 2);
  } else {
    *--at = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--at = '-';
  text.size_ = static_cast<std::uint8_t>(end - at);
  return text;
}

void WideToAnsi(platform::Env& env, std::u16string_view text, std::string& out) {
  if (text.empty()) {
    out.clear();
    return;
  }
  // The conversion is part of the text-file write of the command: a failure
  // of it other than a lack of memory is that write's I/O failure.
  const platform::IoCode code = env.WideToAnsi(text, out);
  if (code == platform::kIoNotEnoughMemory) RaiseOutOfMemory();
  if (code != platform::kIoOk) RaiseInOutError(code);
}

}  // namespace a2t
