// UTF-16 text in an 8-bit code page of Windows, whatever its length.
#ifndef ACTIONNAME2TXT_PLATFORM_WINDOWS_WIDE_TO_ANSI_H_
#define ACTIONNAME2TXT_PLATFORM_WINDOWS_WIDE_TO_ANSI_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace a2t::platform {

// WideCharToMultiByte counts in int. No ANSI code page writes more than 3
// bytes for a code unit (UTF-8 the most), so a piece of this many units,
// and one more to keep a surrogate pair whole, gives at most 1.5 GiB.
inline constexpr std::size_t kWidePieceUnits = std::size_t{1} << 29;

// Replaces out with text in code_page, converted a piece of at most
// piece_units code units at a time (one more where a piece would end
// between the two halves of a surrogate pair). The ANSI code pages keep no
// state from one character to the next, so the pieces give the bytes of one
// conversion of the whole. kIoOk, or the code of the failed conversion
// (then out holds no text of it).
IoCode WideToCodePage(std::u16string_view text, std::string& out, UINT code_page = CP_THREAD_ACP,
                      std::size_t piece_units = kWidePieceUnits);

// The program's code for a conversion's Win32 error: both of the system's
// out-of-memory codes are kIoNotEnoughMemory, every other code stays.
IoCode ConversionFailureCode(DWORD error);

}  // namespace a2t::platform

#endif  // ACTIONNAME2TXT_PLATFORM_WINDOWS_WIDE_TO_ANSI_H_
