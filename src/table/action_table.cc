#include "table/action_table.h"

#include <type_traits>

namespace a2t {

// New entries are made by zeroing their memory, not by running code: a count
// in the millions then costs address space, not time, until entries are used.
static_assert(std::is_trivially_copyable_v<TActionEntry> &&
                  std::is_trivially_destructible_v<TActionEntry>,
              "an all-zero TActionEntry must be a valid new entry");

TActionNameFile::TActionNameFile(platform::Env& env) : env_(env), arena_(env) {}

}  // namespace a2t
