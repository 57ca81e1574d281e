// The conversions that turn an entry's fields into dump text.
#ifndef ACTIONNAME2TXT_DUMP_TEXT_CONVERSIONS_H_
#define ACTIONNAME2TXT_DUMP_TEXT_CONVERSIONS_H_

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/env.h"

namespace a2t {

// A text of at most 11 bytes held by value: a label, or the decimal text of
// a 32-bit number, made without touching the heap. The text is
// chars_[0, size_); the rest of chars_ is zero.
class ShortText {
 public:
  static constexpr std::size_t kCapacity = 11;
  using Chars = char[kCapacity];

  constexpr ShortText() = default;
  explicit constexpr ShortText(std::string_view s) : size_(static_cast<std::uint8_t>(s.size())) {
    assert(s.size() <= kCapacity);
    for (std::size_t i = 0; i < s.size(); ++i) chars_[i] = s[i];
  }

  // The whole storage, for a copy of fixed size; the text is its first Size().
  const Chars& Storage() const { return chars_; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return {chars_, size_}; }

 private:
  friend ShortText DecimalText(std::int32_t value);

  Chars chars_ = {};
  std::uint8_t size_ = 0;  // at most kCapacity
};

// Blanks are the values 0x00 to 0x20 (as unsigned), nothing else. Both
// return the part of text between its first and last non-blank, or an empty
// view when there is none. Inline, and a text with no blank at either end
// returned at once: the dump trims four fields a line, most of them with no
// blank to drop.
template <class Unit>
std::basic_string_view<Unit> TrimBlankUnits(std::basic_string_view<Unit> text) {
  const auto is_blank = [](Unit u) { return static_cast<std::make_unsigned_t<Unit>>(u) <= 0x20; };
  if (text.empty() || (!is_blank(text.front()) && !is_blank(text.back()))) return text;
  std::size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && is_blank(text[last - 1])) --last;
  return {text.data() + first, last - first};
}
inline std::string_view TrimBlanks(std::string_view text) { return TrimBlankUnits(text); }
inline std::u16string_view TrimBlanks(std::u16string_view text) { return TrimBlankUnits(text); }

// ASCII decimal text, a hyphen-minus before a negative value; the same for
// every locale. -2147483648 has 11 characters.
ShortText DecimalText(std::int32_t value);
// The same text made at out, where there is room for 11 characters; returns
// its end. The dump makes its numbers in place with it.
char* WriteDecimalText(std::int32_t value, char* out);

// Replaces out with the whole of text, zero code units included, in the
// run's code page; empty text converts to nothing. A conversion that the
// system fails raises EOutOfMemory where it lacked memory, else EInOutError
// with the system's code.
void WideToAnsi(platform::Env& env, std::u16string_view text, std::string& out);

}  // namespace a2t

#endif  // ACTIONNAME2TXT_DUMP_TEXT_CONVERSIONS_H_
