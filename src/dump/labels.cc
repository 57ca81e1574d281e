#include "dump/labels.h"

#include <iterator>
#include <string_view>

namespace a2t {

ShortText CategoryLabel(std::int32_t code) {
  static constexpr std::string_view kLabels[] = {"[none]", "[basic]",  "[party]",
                                                 "[social]", "[pet]", "[summon]"};
  // Compared as unsigned, so that no negative code takes a label.
  const auto index = static_cast<std::uint32_t>(code);
  if (index < std::size(kLabels)) return ShortText(kLabels[index]);
  return DecimalText(code);
}

ShortText Category2Label(std::int32_t code) {
  if (code == -1) return ShortText("riding");
  if (code == -2) return ShortText("common");
  return DecimalText(code);
}

}  // namespace a2t
