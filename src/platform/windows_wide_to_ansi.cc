#include "platform/windows_wide_to_ansi.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "util/utf16.h"

namespace a2t::platform {
namespace {

// The end of the piece that starts at `at`: units code units on, or one
// more where that would part a surrogate pair; end at the latest.
const char16_t* PieceEnd(const char16_t* at, const char16_t* end, std::size_t units) {
  const char16_t* stop = at + std::min(units, static_cast<std::size_t>(end - at));
  if (stop != end && IsHighSurrogate(stop[-1]) && IsLowSurrogate(*stop)) ++stop;
  return stop;
}

// Converts text piece by piece into [dst, dst + room); with room 0 only
// counts. bytes is the count of the bytes; the result is ERROR_SUCCESS or
// the error of the piece that failed.
DWORD ConvertPieces(UINT code_page, std::u16string_view text, std::size_t piece_units, char* dst,
                    std::size_t room, std::size_t& bytes) {
  bytes = 0;
  const char16_t* const end = text.data() + text.size();
  for (const char16_t* at = text.data(); at != end;) {
    const char16_t* const stop = PieceEnd(at, end, piece_units);
    // Counting gave each piece its room: no piece of text is left without.
    assert(room == 0 || bytes < room);
    char* const into = room == 0 ? nullptr : dst + bytes;
    const int left = room == 0 ? 0 : static_cast<int>(std::min<std::size_t>(room - bytes, INT_MAX));
    const int n = WideCharToMultiByte(code_page, 0, reinterpret_cast<const wchar_t*>(at),
                                      static_cast<int>(stop - at), into, left, nullptr, nullptr);
    if (n == 0) return GetLastError();
    assert(n > 0);  // a piece's bytes fit an int (kWidePieceUnits)
    bytes += static_cast<std::size_t>(n);
    at = stop;
  }
  return ERROR_SUCCESS;
}

}  // namespace

IoCode WideToCodePage(std::u16string_view text, std::string& out, UINT code_page,
                      std::size_t piece_units) {
  assert(piece_units > 0 && piece_units < INT_MAX);
  std::size_t size = 0;
  DWORD error = ConvertPieces(code_page, text, piece_units, nullptr, 0, size);
  if (error == ERROR_SUCCESS) {
    out.resize(size);
    if (size != 0) error = ConvertPieces(code_page, text, piece_units, out.data(), size, size);
  }
  if (error != ERROR_SUCCESS) {
    out.clear();
    return ConversionFailureCode(error);
  }
  out.resize(size);
  return kIoOk;
}

IoCode ConversionFailureCode(DWORD error) {
  if (error == ERROR_OUTOFMEMORY) return kIoNotEnoughMemory;
  return static_cast<IoCode>(error);
}

}  // namespace a2t::platform
