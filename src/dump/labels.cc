/*
 * Turns category codes into texts held by value, a fixed label where one matches and DecimalText's
 * digits otherwise.
 */
#include "dump/labels.h"

#include <iterator>
#include <string_view>

namespace a2t {

ShortText CategoryLabel(std::int32_t code) {
  // A label's position is its code, so the order matters; each must fit ShortText's 11 bytes.
  static constexpr ShortText kLabels[] = {ShortText("[none]"),  ShortText("[basic]"),
                                          ShortText("[party]"), ShortText("[social]"),
                                          ShortText("[pet]"),   ShortText("[summon]")};
  // Compared as unsigned, so that no negative code takes a label.
  const auto index = static_cast<std::uint32_t>(code);
  // For example, -1 becomes 4294967295, fails this test and comes out as "-1".
  if (index < std::size(kLabels)) return kLabels[index];
  return DecimalText(code);
}

ShortText Category2Label(std::int32_t code) {
  static constexpr ShortText kRiding("riding");
  static constexpr ShortText kCommon("common");
  if (code == -1) return kRiding;
  if (code == -2) return kCommon;
  return DecimalText(code);
}

}  // namespace a2t
