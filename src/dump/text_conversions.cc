#include "dump/text_conversions.h"

#include <bit>
#include <cstring>

#include "failure/failure.h"

namespace a2t {
char* WriteDecimalText(std::int32_t value, char* out) {
  // The magnitude as unsigned, so that -2147483648 needs no special case.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  // The digits go from the last one backwards, so their count comes first.
  // 1233 / 4096 is just above log10(2): guess is the count of digits of the
  // largest number of magnitude's bit width less one, and magnitude has one
  // more where it reaches the power of ten that begins that count (the
  // first entry is 0, not 1, so that zero too has one digit).
  static constexpr std::uint32_t kPowersOfTen[] = {
      0, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  const std::size_t guess = (static_cast<std::size_t>(std::bit_width(magnitude | 1)) * 1233) >> 12;
  const std::size_t digits = guess + (magnitude >= kPowersOfTen[guess] ? 1 : 0);
  if (value < 0) *out++ = '-';
  char* const end = out + digits;
  // From the last digit backwards, two at a time: half the divisions of a
  // digit-by-digit loop.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, kPairs + 2 * magnitude, 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

ShortText DecimalText(std::int32_t value) {
  ShortText text;
  text.size_ = static_cast<std::uint8_t>(WriteDecimalText(value, text.chars_) - text.chars_);
  return text;
}

void WideToAnsi(platform::Env& env, std::u16string_view text, std::string& out) {
  if (text.empty()) {
    out.clear();
    return;
  }
  // The conversion is part of the text-file write of the command: a failure
  // of it other than a lack of memory is that write's I/O failure.
  const IoCode code = env.WideToAnsi(text, out);
  if (code == kIoNotEnoughMemory) RaiseOutOfMemory();
  if (code != kIoOk) RaiseInOutError(code);
}

}  // namespace a2t
