// The names that the dump shows for category codes.
#ifndef ACTIONNAME2TXT_DUMP_LABELS_H_
#define ACTIONNAME2TXT_DUMP_LABELS_H_

#include <cstdint>

#include "dump/text_conversions.h"

namespace a2t {

// "[none]", "[basic]", "[party]", "[social]", "[pet]", "[summon]" for 0 to 5;
// any other code, every negative one included, as its decimal text.
ShortText CategoryLabel(std::int32_t code);

// "riding" for -1, "common" for -2, any other code as its decimal text.
ShortText Category2Label(std::int32_t code);

}  // namespace a2t

#endif  // ACTIONNAME2TXT_DUMP_LABELS_H_
