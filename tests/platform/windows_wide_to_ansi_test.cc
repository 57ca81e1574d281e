#include "platform/windows_wide_to_ansi.h"

#include <gtest/gtest.h>

#include <string>

namespace a2t::platform {
namespace {

using namespace std::string_view_literals;

// The bytes of one WideCharToMultiByte call for the whole of text.
std::string InOneCall(std::u16string_view text, UINT code_page) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>(
                      WideCharToMultiByte(code_page, 0, wide, n, nullptr, 0, nullptr, nullptr)),
                  '\0');
  out.resize(static_cast<std::size_t>(WideCharToMultiByte(
      code_page, 0, wide, n, out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

// A double-byte character (U+4E00, U+3042), a surrogate pair (U+1F600), an
// unpaired high and an unpaired low surrogate, a zero unit and ASCII. With a
// lead of 0 to 3 units before it and pieces of 1 to 4 units, every one of
// them begins and ends a piece somewhere.
constexpr std::u16string_view kMixed = u"\u4E00a\U0001F600\u3042\xD800z\xDC00\0b\U0001F600"sv;

TEST(WideToCodePage, GivesTheBytesOfOneConversionWhereverThePiecesEnd) {
  for (const UINT code_page : {932u, 936u, 65001u, 1252u}) {
    for (std::size_t lead = 0; lead < 4; ++lead) {
      const std::u16string text = std::u16string(lead, u'x') + std::u16string(kMixed);
      const std::string whole = InOneCall(text, code_page);
      for (std::size_t piece = 1; piece <= 4; ++piece) {
        std::string out = "stale";
        EXPECT_EQ(WideToCodePage(text, out, code_page, piece), kIoOk);
        EXPECT_EQ(out, whole) << "code page " << code_page << ", lead " << lead << ", piece "
                              << piece;
      }
    }
  }
}

// The sample above is only as good as the conversion that it is checked
// against: these are its bytes in two code pages.
TEST(WideToCodePage, WritesDoubleByteCharactersAndPairsWhole) {
  const struct {
    UINT code_page;
    std::u16string_view text;
    std::string_view bytes;
  } cases[] = {
      {932, u"\u4E00\u3042\0"sv, "\x88\xEA\x82\xA0\0"sv},
      {936, u"\u4E00", "\xD2\xBB"},
      {65001, u"\U0001F600\u4E00", "\xF0\x9F\x98\x80\xE4\xB8\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(WideToCodePage(c.text, out, c.code_page, 1), kIoOk);
    EXPECT_EQ(out, c.bytes) << "code page " << c.code_page;
  }
}

TEST(WideToCodePage, AFailedConversionGivesTheSystemsCodeAndNoText) {
  std::string out = "stale";
  EXPECT_EQ(WideToCodePage(u"a", out, 0xFFFF), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(out, "");
}

TEST(ConversionFailureCode, ReadsBothOutOfMemoryCodesAsOne) {
  const struct {
    DWORD error;
    IoCode code;
  } cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, kIoNotEnoughMemory},
      {ERROR_OUTOFMEMORY, kIoNotEnoughMemory},
      {ERROR_INVALID_PARAMETER, kIoInvalidParameter},
      {ERROR_INSUFFICIENT_BUFFER, 122},
  };
  for (const auto& c : cases) EXPECT_EQ(ConversionFailureCode(c.error), c.code) << c.error;
}

}  // namespace
}  // namespace a2t::platform
