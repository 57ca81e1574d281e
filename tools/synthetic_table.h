// Large synthetic action tables, drawn like the bundled sample: short
// ASCII names and icons, sentence-long descriptions, slash commands with some
// non-ASCII text, and now and then the format's corners (the description's
// extension byte, an odd command length, blanks at the ends).
#ifndef ACTIONNAME2TXT_TOOLS_SYNTHETIC_TABLE_H_
#define ACTIONNAME2TXT_TOOLS_SYNTHETIC_TABLE_H_

#include <cstdint>
#include <string>

namespace a2t::tools {

// The bytes of an action-name file of `count` actions; the same seed gives
// the same bytes.
std::string SyntheticTable(std::int32_t count, std::uint64_t seed);

}  // namespace a2t::tools

#endif  // ACTIONNAME2TXT_TOOLS_SYNTHETIC_TABLE_H_
